// The single estimate on a population with genotypes dropped through the
// bundled example's pedigree (300 individuals in five yearly cohorts), 15
// loci, no genotyping errors, the cohorts' age window: a scoring fault shows
// as a large distance to the reference pedigree.
#include "job_fixture.h"

namespace tav::testing_job {
namespace {

std::vector<std::string> GeneDrop(int loci, int alleles) {
  const std::vector<std::string> rows = ReadTextFileLines(TAVOLIN_SOURCE_DIR "/examples/population.dat");
  UniformGenerator g;
  std::vector<std::vector<int>> genotypes;
  std::vector<std::string> lines;
  for (const std::string& row : rows) {
    const std::vector<std::string> cells = TokenizeLine(row, IsDataTokenChar);
    const int p1 = StrToInt(cells[1]), p2 = StrToInt(cells[2]);
    std::vector<int> alleleRow;
    for (int l = 0; l < loci; ++l)
      for (int parent : {p1, p2}) {
        const int copy = static_cast<int>(g.Draw() * 2);
        alleleRow.push_back(parent == 0
                                ? 100 + static_cast<int>(g.Draw() * alleles)
                                : genotypes[static_cast<size_t>(parent - 1)][static_cast<size_t>(2 * l + copy)]);
      }
    std::string line = row;
    for (int a : alleleRow) line += " " + std::to_string(a);
    genotypes.push_back(alleleRow);
    lines.push_back(line);
  }
  return lines;
}

TEST_F(JobTest, SingleEstimateIsCloseToTheReferencePedigree) {
  Load(GeneDrop(15, 8));
  Set("outputFlagColumn", "0");
  Set("inference", "SingleEstimate");
  Set("distance", "true");
  Set("memoSummary", "false");
  ASSERT_EQ(Go(), "");
  const int distance = StrToInt(ReadTextFileLines("JOBNAME_DIS.txt").at(0));
  // 600 parent slots; only the 60 founders' cohort has no parents in the sample.
  std::cout << "distance of the single estimate: " << distance << " of 600 parent slots\n";
  EXPECT_LE(distance, 5);
}

}  // namespace
}  // namespace tav::testing_job
