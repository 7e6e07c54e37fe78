#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The bundled demo, run twice from fresh folders beside a link to examples/
// (the script names its inputs as ../examples/...): both runs succeed and
// save the same simulated genotypes.
TEST(Demo, TwoRunsGiveTheSameGenotypes) {
  const fs::path root = fs::temp_directory_path() / ("tavolin_demo_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  fs::create_directory_symlink(fs::path(TAVOLIN_SOURCE_DIR) / "examples", root / "examples");
  std::string saved[2];
  for (int run = 0; run < 2; ++run) {
    const fs::path dir = root / ("run" + std::to_string(run));
    fs::create_directory(dir);
    const std::string command = "cd '" + dir.string() + "' && '" + TAVOLIN_BATCH_EXE +
                                "' ../examples/demo.tav >stdout.txt 2>stderr.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << Slurp(dir / "stderr.txt");
    saved[run] = Slurp(dir / "population-genotyped.dat");
  }
  EXPECT_EQ(saved[0], saved[1]);
  EXPECT_EQ(std::count(saved[0].begin(), saved[0].end(), '\n'), 300);
  // The last record: identifier, parents, age, sex, cohort and 15 loci.
  const std::string last = saved[0].substr(saved[0].rfind("1300,"));
  EXPECT_EQ(std::count(last.begin(), last.end(), ','), 35);
  fs::remove_all(root);
}

// The bundled SNP panel demo: the VCF.gz and its sheet imported, a single
// estimate with the pedigree table by sample name, the panel exported.
TEST(Demo, SnpPanelDemoGivesThePedigreeBySampleName) {
  const fs::path root = fs::temp_directory_path() / ("tavolin_snp_demo_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "run");
  fs::create_directory_symlink(fs::path(TAVOLIN_SOURCE_DIR) / "examples", root / "examples");
  const fs::path dir = root / "run";
  const std::string command = "cd '" + dir.string() + "' && '" + TAVOLIN_BATCH_EXE +
                              "' ../examples/snp-demo.tav >stdout.txt 2>stderr.txt";
  ASSERT_EQ(std::system(command.c_str()), 0) << Slurp(dir / "stderr.txt");
  const std::string pedigree = Slurp(dir / "SNP_pedigree.csv");
  EXPECT_EQ(std::count(pedigree.begin(), pedigree.end(), '\n'), 301);
  EXPECT_EQ(pedigree.find("\nS"), pedigree.find('\n'));  // rows start with the sample names
  const std::string exported = Slurp(dir / "snp-panel.csv");
  EXPECT_EQ(exported.substr(0, 24), "id,age,sex,snp1_a,snp1_b");
  fs::remove_all(root);
}

}  // namespace
