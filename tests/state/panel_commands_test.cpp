/*
 * Runs jobs and studies on a SNP panel and checks that they agree with the same data held as text.
 * An import fills s.panel with the genotypes; saving the table and loading it again clears
 * s.panel, so one state can serve for both paths in turn. Further tests compare a filtered import
 * with a whole one and check that a refused import changes nothing. Jobs write into the current
 * directory, so the tests that run them return to the former one at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/files.h"
#include "tests/state/test_front_end.h"

namespace tav {
namespace {

using testing::TempDir;
using testing::TestFrontEnd;

// The tests change the current directory, so a relative path in this macro would no longer resolve
// once a job has run.
const std::string kSnp = std::string(TAVOLIN_FIXTURES) + "/snp/";

// The result of FindSetting is used unchecked, so KEY must be the exact name of an existing
// setting.
void Set(AppState& s, const std::string& key, const std::string& value) { SetSetting(s, *FindSetting(key), value); }

// Every file a job wrote into FOLDER, by name.
std::map<std::string, std::string> JobFiles(const std::string& folder) {
  // Keyed by bare file name, so that the files of two folders can be matched with each other.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] = TempDir::Read(entry.path().string());
  return files;
}

// The folder must exist before it can become the current directory, and it must be current before
// the job starts, since the job writes there.
void RunJobIn(AppState& s, const std::string& folder) {
  TestFrontEnd fe;
  std::filesystem::create_directories(folder);
  ChangeCurrentDirectory(s, folder);
  // A fixed seed repeats the random draws; without it two runs could not be compared byte for
  // byte.
  Set(s, "seed", "17");
  Button1Click(s, fe);
}

struct JobCase {
  const char* name;
  // Applied after the settings common to all cases, so a value given here wins.
  std::vector<std::pair<std::string, std::string>> settings;
  // Estimates the allele frequencies before each of the two runs and compares both tables cell by
  // cell.
  bool frequencyTable = false;
  bool multiAllelic = false;  // snp3 made a locus of three alleles: the rows' path
};

// The fixture panel with snp3 a site of three alleles (some G alleles become T).
std::string MultiAllelicPanel(const TempDir& t) {
  std::string vcf = TempDir::Read(kSnp + "panel.vcf");
  // The tabs on both sides tie the match to the complete identifier, so a longer name that starts
  // with snp3 is not hit.
  const std::string site = "\tsnp3\tA\tG\t";
  const size_t at = vcf.find(site);
  vcf.replace(at, site.size(), "\tsnp3\tA\tG,T\t");
  // The end of the line limits the changes to this one site.
  const size_t end = vcf.find('\n', at);
  // Allele 2 is the added T. Every second "1/0", starting with the first, becomes "2/0", so G and
  // T both occur. When nothing more is found, k is npos, which is not below end, and the loop
  // stops.
  for (size_t k = vcf.find("1/0", at), seen = 0; k < end; k = vcf.find("1/0", k + 1))
    if (seen++ % 2 == 0) vcf[k] = '2';
  return t.Write("multi.vcf", vcf);
}

// The panel's job and the job of its saved data table file (the text path)
// write the same statistics files: the same candidate lists, scores and draws.
TEST(PanelJob, StoreAndItsSavedTextGiveTheSameResults) {
  const std::string cwd = CurrentDirectory();
  TempDir t("panel-job");
  // The names also form the folder and file names, so they must differ, or one case would find the
  // files of another.
  const std::vector<JobCase> cases = {
      {"single", {{"inference", "SingleEstimate"}}},
      {"posterior", {{"restrictFrequencyRange", "true"}, {"frequencyAgeMin", "2"}, {"frequencyAgeMax", "9"}}},
      {"chain",
       {{"model", "MDL"}, {"totalTransitions", "300"}, {"burnInTransitions", "50"}, {"totalInSample", "20"}},
       true},
      {"multi", {{"inference", "SingleEstimate"}}, false, true},
  };
  for (const JobCase& c : cases) {
    AppState s;
    TestFrontEnd fe;
    fe.path = c.multiAllelic ? MultiAllelicPanel(t) : kSnp + "panel.vcf.gz";
    ImportOptions options;
    options.samples = kSnp + "sheet.csv";
    ImportDataFile(s, fe, options);
    ASSERT_TRUE(s.panel);
    EXPECT_EQ(s.panel->HasMultiAllelic(), c.multiAllelic);
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{{"ageDifferenceMin", "1"},
                                                                                     {"ageDifferenceMax", "12"},
                                                                                     {"maxMiscall", "1"},
                                                                                     {"maxDropout", "1"},
                                                                                     {"maxCombined", "2"}})
      Set(s, key, value);
    for (const auto& [key, value] : c.settings) Set(s, key, value);
    if (c.frequencyTable) EstimateFrequencies(s);
    const std::string panelDir = t.Path(std::string(c.name) + "-panel"),
                      textDir = t.Path(std::string(c.name) + "-text");
    RunJobIn(s, panelDir);
    fe.path = t.Path(std::string(c.name) + ".dat");
    SaveDataGrid(s, fe);
    // Copied now because the frequencies are estimated again after the text table is loaded.
    const TextGrid frequencies = s.frequencies;
    // Reads back the file just saved, since fe.path still names it. This drops the panel, and the
    // second job takes the text path.
    LoadDataTableFile(s, fe);
    EXPECT_FALSE(s.panel);
    if (c.frequencyTable) {
      EstimateFrequencies(s);
      for (int r = 0; r < frequencies.RowCount(); ++r)
        for (int col = 0; col < frequencies.ColCount(); ++col)
          ASSERT_EQ(s.frequencies.Cell(col, r), frequencies.Cell(col, r)) << c.name;
    }
    RunJobIn(s, textDir);
    const auto panel = JobFiles(panelDir), text = JobFiles(textDir);
    // Guards against an empty comparison: without files the loop below would pass unnoticed.
    EXPECT_GE(panel.size(), 2u) << c.name;
    for (const auto& [name, content] : panel) {
      if (name.find(".txt") == std::string::npos) continue;  // the tables by ID name samples only on the panel
      // Must hold before text.at(name), which throws for a missing name.
      ASSERT_TRUE(text.count(name)) << c.name << " " << name;
      EXPECT_EQ(content, text.at(name)) << c.name << " " << name;
    }
  }
  // The call needs a state to work on; a throwaway one serves, as only the directory of the
  // process matters here.
  ChangeCurrentDirectory(*std::make_unique<AppState>(), cwd);
}

// A study that mimics the sampling reads the panel's missing genotypes from
// the store, as the text path reads them from its saved table, and runs.
TEST(PanelJob, AMimickingStudyTakesThePanelsMissingRates) {
  const std::string cwd = CurrentDirectory();
  TempDir t("panel-study");
  AppState s;
  TestFrontEnd fe;
  fe.path = kSnp + "panel.vcf.gz";
  ImportOptions options;
  options.samples = kSnp + "sheet.csv";
  ImportDataFile(s, fe, options);
  ASSERT_TRUE(s.panel);
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{{"ageDifferenceMin", "1"},
                                                                                   {"ageDifferenceMax", "12"},
                                                                                   {"inference", "SingleEstimate"},
                                                                                   {"resultTables", "true"},
                                                                                   {"maxMiscall", "1"},
                                                                                   {"maxDropout", "1"},
                                                                                   {"maxCombined", "2"}})
    Set(s, key, value);
  EstimateFrequencies(s);
  RunJobIn(s, t.Path("job"));
  ASSERT_TRUE(SuggestSampledFraction(s).has_value());
  // Taken while the panel is still there; loading the saved table below replaces it.
  const RealArray panelRates = ReadStudyInputs(s, {"2", "", ""}).missingRates;
  EXPECT_NO_THROW(RunStudy(s, fe, StudyRequest{"2", "", ""}));
  fe.path = t.Path("panel.dat");
  SaveDataGrid(s, fe);
  LoadDataTableFile(s, fe);
  ASSERT_FALSE(s.panel);
  const RealArray textRates = ReadStudyInputs(s, {"2", "", ""}).missingRates;
  ASSERT_EQ(panelRates.size(), textRates.size());
  // At least one locus must lack genotypes, or the comparison would only find zeros equal to
  // zeros.
  EXPECT_GT(*std::max_element(panelRates.begin(), panelRates.end()), 0.0);
  // Loci count from 1, so element 0 is passed over. The comparison allows for rounding in the last
  // digits.
  for (size_t l = 1; l < panelRates.size(); ++l) EXPECT_DOUBLE_EQ(panelRates[l], textRates[l]) << l;
  ChangeCurrentDirectory(*std::make_unique<AppState>(), cwd);
}

// The import filters select a panel's samples and SNPs in the store and in
// the sample columns alike: every kept genotype is the one read.
TEST(PanelJob, ImportFiltersSelectTheStoreAndTheSampleColumnsAlike) {
  AppState whole, filtered;
  TestFrontEnd fe;
  fe.path = kSnp + "panel.vcf";
  ImportDataFile(whole, fe, {});
  ImportOptions options;
  options.snp.minCallRate = 0.97;
  options.snp.minMaf = 0.15;
  ImportDataFile(filtered, fe, options);
  const GenotypeStore& all = *whole.panel;
  const GenotypeStore& kept = *filtered.panel;
  // Makes sure the filters really drop a locus; otherwise both imports could be the same and the
  // test would show nothing.
  ASSERT_LT(kept.Loci(), all.Loci());
  EXPECT_EQ(filtered.layout.recordCount, IntToStr(kept.Individuals()));
  // Each locus takes two columns: ten loci from column 3 on would end at 3 + 20 - 1 = 22.
  EXPECT_EQ(filtered.layout.lastGenotypeColumn,
            IntToStr(StrToInt(filtered.layout.firstGenotypeColumn) + 2 * kept.Loci() - 1));
  EXPECT_EQ(Count(filtered.locusNames), kept.Loci());
  for (int32_t i = 1; i <= kept.Individuals(); ++i) {
    const std::string& name = filtered.originalIds[static_cast<size_t>(i)];
    // Filtering may renumber the samples, so the individual is looked up by name. A missing name
    // gives the length of the list, which the next check is there to catch.
    const int32_t from = static_cast<int32_t>(std::find(whole.originalIds.begin(), whole.originalIds.end(), name) -
                                              whole.originalIds.begin());
    ASSERT_LE(from, all.Individuals()) << name;
    // The index "at" only moves forward through the whole panel, which works because the kept loci
    // stay in their original order.
    for (int32_t l = 1, at = 1; l <= kept.Loci(); ++l) {
      while (all.Locus(at).name != kept.Locus(l).name) ++at;
      EXPECT_EQ(kept.GenotypeText(i, l), all.GenotypeText(from, at)) << name << " " << kept.Locus(l).name;
    }
  }
}

TEST(PanelJob, AFailedImportLeavesTheDataTableAsItWas) {
  AppState s;
  TestFrontEnd fe;
  fe.path = kSnp + "panel.bed";
  ImportDataFile(s, fe, {});
  ASSERT_TRUE(s.panel);
  // A second owner of the store. The later check compares pointers, so even an equal store built
  // anew would fail it.
  const auto panel = s.panel;
  const DataLayout layout = s.layout;
  const size_t memo = s.memo.Lines().size();
  TempDir t("panel-fail");
  ImportOptions options;
  // The sheet lists only a sample that the panel does not have, which makes the import fail.
  options.samples = t.Write("s.csv", "id,sex\nnobody,m\n");
  fe.path = kSnp + "panel.vcf";
  EXPECT_THROW(ImportDataFile(s, fe, options), EInvalidInt);
  EXPECT_EQ(s.panel, panel);
  EXPECT_EQ(s.layout.dataFileName, layout.dataFileName);
  // The refused import has not added a line to the memo either.
  EXPECT_EQ(s.memo.Lines().size(), memo);
  // Export Data streams the sample columns and the allele labels.
  fe.path = t.Path("out.csv");
  ExportDataFile(s, fe);
  const std::string csv = TempDir::Read(t.Path("out.csv"));
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")).substr(0, 27), "id,age,snp1_a,snp1_b,snp2_a");
  // One header line and 24 records, each ended by a line feed.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 25);
}

}  // namespace
}  // namespace tav
