// What follows a job: the relatives table, the comparison with a known
// pedigree and the exports, through the state commands the runner calls.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "formats/formats.h"
#include "job_fixture.h"

namespace tav::testing_job {
namespace {

class PedigreeTools : public JobTest {
 protected:
  // Binary mode writes the bytes as given, which the line numbers in error messages and the
  // genotype file for plink depend on.
  void Write(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }
  // Returns the message of the exception, or an empty string if the command succeeds, so a command
  // that wrongly succeeds fails the comparison with its expected message.
  std::string Failure(const std::function<void()>& command) {
    try {
      command();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(PedigreeTools, BeforeAnyJobEveryCommandFailsAndWritesNothing) {
  const std::string none = "No job has left results by ID: run a job with Result tables by ID first";
  EXPECT_EQ(Failure([&] { SaveRelatives(state, ""); }), none);
  EXPECT_EQ(Failure([&] { ExportPedigree(state, "p.fam", "plink-fam"); }), none);
  EXPECT_EQ(Failure([&] { CompareWithPedigree(state, ""); }), none);
  EXPECT_NE(Failure([&] { SaveReport(state, ""); }).find("before asking for a report"), std::string::npos);
  // There are no results here either, yet the message is about the format: the format name is
  // checked before the results are looked for.
  EXPECT_NE(Failure([&] { ExportPedigree(state, "p.fam", "ped"); }).find("Unknown pedigree format 'ped'"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

TEST_F(PedigreeTools, RelativesTableOnlyWhenAsked) {
  Load(SmallTable());
  ASSERT_EQ(Go(), "");
  EXPECT_FALSE(Exists("JOBNAME_relatives.csv"));
  Set("relativesTable", "true");
  ASSERT_EQ(Go(), "");
  ASSERT_TRUE(Exists("JOBNAME_relatives.csv"));
  // The list of result files holds full paths and the table is its last entry, whereas
  // SaveRelatives below returns the name just as it was given.
  EXPECT_EQ(state.resultFiles.back(), FullPath("JOBNAME_relatives.csv"));
  const std::string table = File("JOBNAME_relatives.csv");
  EXPECT_EQ(table.substr(0, table.find("\r\n")),
            "individual1,individual2,loglik_PO,loglik_FS,loglik_HS,loglik_GP,loglik_FA,loglik_HA,loglik_UR,"
            "most_likely,margin,candidate_pair,pedigree_relationship");
  EXPECT_EQ(SaveRelatives(state, "again.csv"), "again.csv");
  EXPECT_EQ(File("again.csv"), table);
}

TEST_F(PedigreeTools, ExportsReadBackAndTheThreeColumnPedigreeConfirmsEveryLink) {
  Load(SmallTable());
  ASSERT_EQ(Go(), "");
  // The job's own pedigree is exported and then used as the known one, so a parent lost or changed
  // on the way out or back would show up as not confirmed.
  ExportPedigree(state, "p.csv", "three-column");
  const std::string line = CompareWithPedigree(state, "p.csv");
  const PedigreeComparison& c = *state.lastComparison;
  // Counts the assigned parents among the 12 slots, two for each of six individuals; 0 stands for
  // no parent. The slots left over have no parent on either side and must be counted as Neither.
  int assigned = 0;
  for (int i = 1; i <= 6; ++i)
    for (const int32_t p : {state.results->rows[i].assigned.parent1, state.results->rows[i].assigned.parent2})
      assigned += p > 0;
  EXPECT_EQ(c.counts[static_cast<int>(ParentStatus::Confirmed)], assigned) << line;
  EXPECT_EQ(c.counts[static_cast<int>(ParentStatus::Neither)], 12 - assigned);
  EXPECT_TRUE(Exists("JOBNAME_comparison.csv"));

  // franz: the import reads back IDs, ages, sexes and alleles.
  ExportPedigree(state, "p.franz", "franz");
  ImportOptions options;
  options.format = ImportFormat::Franz;
  options.referenceYear = kFranzReferenceYear;
  const ImportedData back = ConvertSourceTable(ReadSourceTable("p.franz", options), options);
  // Six individuals and the unused slot 0.
  ASSERT_EQ(back.originalIds.size(), 7u);
  const StringArray lines = ExportDataLines(back.grid, back.layout, back.originalIds, back.locusNames);
  EXPECT_EQ(lines[4], "14,1,m,all,1,3,3,5");
  EXPECT_EQ(back.originalIds[2], "12");

  // colony: no reader in Debian; its blocks read back by their counts.
  ExportPedigree(state, "p.colony", "colony");
  std::istringstream colony(File("p.colony"));
  std::vector<std::string> colonyLines;
  for (std::string l; std::getline(colony, l);) colonyLines.push_back(l);
  // Returns the index of the first line that contains the text, or the number of lines if none
  // does; that value must be checked before it is used as an index.
  auto lineWith = [&colonyLines](const std::string& comment) {
    for (size_t k = 0; k < colonyLines.size(); ++k)
      if (colonyLines[k].find(comment) != std::string::npos) return k;
    return colonyLines.size();
  };
  const size_t offspring = lineWith("! number of offspring");
  ASSERT_LT(offspring, colonyLines.size());
  EXPECT_EQ(colonyLines[offspring], "6  ! number of offspring in the sample");
  // The individuals start on the line after the error rates, so first + 3 is the fourth one, with
  // ID 14. If the heading were not found, first would lie beyond the end and the assertion would
  // stop the test.
  const size_t first = lineWith("! other typing error rates") + 1;
  ASSERT_LT(first + 6, colonyLines.size());
  EXPECT_EQ(colonyLines[first + 3], "14 1 3 3 5");  // every individual as offspring, its alleles
  EXPECT_EQ(colonyLines[lineWith("! numbers of candidate males and females")].substr(0, 4), "3 3 ");
  const PedigreeExport p = MakePedigreeExport(*state.results, state.results->relativeInputs->demographic.sexes);
  int sires = 0;
  // The second parent of the export is the sire, so this count must match the paternity block.
  for (int i = 1; i <= 6; ++i) sires += p.parents[i].parent2 > 0;
  const size_t paternity = lineWith("! offspring with known paternity");
  EXPECT_EQ(colonyLines[paternity].substr(0, colonyLines[paternity].find(' ')), IntToStr(sires));
  // The block is a count line followed by one line per known father, so the maternity heading
  // follows at once: with two sires it is three lines below the paternity heading.
  EXPECT_NE(colonyLines[paternity + sires + 1].find("! offspring with known maternity"), std::string::npos);

  // The genotypes come from the data table: not once it holds other records.
  const int idColumn = StrToInt(state.layout.idColumn);
  // Keeps the ID that is about to be replaced; it is put back afterwards so that the next export
  // finds the table as it was loaded.
  const std::string id = state.data.Cell(idColumn, 2);
  state.data.SetCell(idColumn, 2, "99");
  EXPECT_NE(Failure([&] { ExportPedigree(state, "q.franz", "franz"); }).find("no longer holds the records"),
            std::string::npos);
  EXPECT_FALSE(Exists("q.franz"));
  state.data.SetCell(idColumn, 2, id);

  // plink-fam: plink reads it with a one-variant genotype file beside it.
  ExportPedigree(state, "p.fam", "plink-fam");
  // The inner searches find the second line end, so the first two records are compared without it.
  EXPECT_EQ(File("p.fam").substr(0, File("p.fam").find('\n', File("p.fam").find('\n', 0) + 1)),
            "1 11 0 0 1 -9\n1 12 0 0 2 -9");
  // The checks above have run by now; without plink just the round trip through the program is
  // skipped.
  if (std::system("command -v plink1.9 >/dev/null 2>&1") != 0) GTEST_SKIP() << "plink1.9 is not installed";
  Write("p.bim", "1\tsnp1\t0\t1\tA\tG\n");
  // Three header bytes and two of genotypes, as plink packs four individuals into a byte and there
  // are six. A table of another size would need another length here.
  Write("p.bed", std::string("\x6c\x1b\x01\x55\x55", 5));
  ASSERT_EQ(std::system("plink1.9 --bfile p --make-bed --out back >/dev/null 2>&1"), 0) << File("back.log");
  // plink writes the individuals out again, so equal files mean that it read every field as it was
  // meant.
  EXPECT_EQ(File("back.fam"), File("p.fam"));
}

TEST_F(PedigreeTools, ReportSaysWhatKindOfJobItWas) {
  Load(SmallTable());
  // The sample size of 1000 must not appear for a single estimate, and one sample must be written
  // in the singular.
  const struct {
    const char* inference;
    const char* sampleSize;
    const char* line;
  } cases[] = {{"SingleEstimate", "1000", ", single estimate.</p>"},
               {"SampleFromPosterior", "1", ", independent samples, 1 sample.</p>"},
               {"SampleFromPosterior", "20", ", independent samples, 20 samples.</p>"}};
  for (const auto& c : cases) {
    Set("inference", c.inference);
    Set("posteriorSampleSize", c.sampleSize);
    ASSERT_EQ(Go(), "");
    EXPECT_NE(JobReportHtml(state).find(c.line), std::string::npos) << c.line;
  }
}

TEST_F(PedigreeTools, ReportHoldsEverySectionWithItsTextEscaped) {
  Load(SmallTable());
  // Slot 0 is unused. The first two names hold characters with a meaning in HTML, so they show
  // whether IDs are escaped on their way into the report.
  state.originalIds = {"", "<b>one</b>", "two & co", "three", "four", "five", "six"};
  ASSERT_EQ(Go(), "");
  // An empty path compares with the pedigree in the data; the report has its comparison section
  // because this ran first.
  CompareWithPedigree(state, "");
  EXPECT_EQ(SaveReport(state, ""), "JOBNAME_report.html");
  const std::string html = File("JOBNAME_report.html");
  for (const char* part :
       {"<!DOCTYPE html>", "id=\"settings\"", "id=\"data\"", "id=\"markers\"", "id=\"study\"", "id=\"pedigree\"",
        "id=\"plots\"", "id=\"relatives\"", "id=\"chains\"", "Comparison with the known pedigree",
        "<th>expected heterozygosity</th>", "&lt;b&gt;one&lt;/b&gt;", "two &amp; co"})
    EXPECT_NE(html.find(part), std::string::npos) << part;
  EXPECT_EQ(html.find("<b>one"), std::string::npos);
  EXPECT_EQ(html.find("http"), html.find("http://www.w3.org/2000/svg"));  // no other address: nothing fetched
}

TEST_F(PedigreeTools, TheDataPedigreeAndBadKnownPedigrees) {
  Load(SmallTable());
  ASSERT_EQ(Go(), "");
  EXPECT_NE(CompareWithPedigree(state, "").find("confirmed"), std::string::npos);
  // Removes the file of the successful comparison, so that the checks below can tell whether a
  // failed one wrote it.
  std::filesystem::remove("JOBNAME_comparison.csv");
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"id,dam,sire\n11,,\n98,11,\n99,,\n97,,\n96,,\n95,,\n94,,\n",
       "The known pedigree names 6 individuals that are not in the data: 98, 99, 97, 96, 95, ..."},
      {"id,mother,father\n14,15,\n15,16,\n16,14,12\n",
       "The known pedigree has a cycle: 14 is its own ancestor (line 2)"},
      {"id,dam,sire\n14,15,\n14,,\n", "The known pedigree names 14 twice (line 3)"},
      {"id,parent\n14,15\n", "a known pedigree needs ID, dam and sire columns"},
  };
  for (const auto& c : cases) {
    Write("known.csv", c.text);
    const std::string message = Failure([&] { CompareWithPedigree(state, "known.csv"); });
    EXPECT_EQ(message.rfind("File known.csv", 0), 0u) << message;  // the file the lines are of
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_FALSE(Exists("JOBNAME_comparison.csv"));
  }
}

}  // namespace
}  // namespace tav::testing_job
