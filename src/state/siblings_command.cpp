#include <ctime>
#include <optional>

#include "core/files.h"
#include "core/threads.h"
#include "inputs/inputs.h"
#include "job/job.h"
#include "results/results.h"
#include "siblings/siblings.h"
#include "state/directory_refresh.h"
#include "state/state.h"

namespace tav {

namespace {

// The save dialog's choice, or a fresh name in the current directory when it
// is cancelled (a name that exists already is never reused).
std::string SiblingOutputPath(FrontEnd& frontEnd) {
  if (std::optional<std::string> chosen = frontEnd.ChooseSaveFile("Save Output Text", "txt"))
    return WithDefaultExtension(*chosen, "txt");
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string directory = CurrentDirectory();
  return UnusedFilePath(directory, DerivedSiblingFileName(directory, local));
}

// The cohorts searched: the group column's, or one cohort "All" of 1..n.
void ChooseCohorts(const AppState& state, int n, IntegerMatrix& cohorts, StringArray& labels) {
  if (state.siblings.byGroup && state.layout.useGroup) {
    ReadGroupColumn(state.data, state.layout, cohorts, labels);
    return;
  }
  IntegerArray everyone = NewArray<IntegerArray>(n);
  for (int r = 1; r <= n; ++r) everyone[r] = r;
  labels = {std::string(), "All"};
  cohorts = {IntegerArray(), std::move(everyone)};
}

// The groups found, cohort by cohort, for the table by ID.
struct FoundGroups {
  StringArray labels;
  std::vector<IntegerArrayList> groups{IntegerArrayList()};
};

// Searches every cohort and writes its lines to the memo and the open file.
void ReportSiblingGroups(AppState& state, const dna_type& genotypes, int n, int minimumSize, int threads,
                         TextFileWriter* file, FoundGroups& found, ProgressMeter& meter) {
  const SiblingSettings& page = state.siblings;
  IntegerMatrix cohorts;
  StringArray& labels = found.labels;
  ChooseCohorts(state, n, cohorts, labels);
  if (file) {
    for (int c = 1; c <= Count(labels); ++c) state.memo.Append(labels[c]);
    state.memo.Append(" ");
  }
  const SiblingPunctuation memoPunctuation{page.memoPunctuateGroups, page.memoPunctuateCohorts};
  const SiblingPunctuation filePunctuation{page.filePunctuateGroups, page.filePunctuateCohorts};
  for (int c = 1; c <= Count(labels); ++c) {
    IntegerArrayList groups;
    meter.Begin("Sibling groups, cohort " + IntToStr(c) + " of " + IntToStr(Count(labels)));
    FindSiblingGroups(cohorts[c], groups, genotypes, minimumSize, kDefaultSiblingSearchSteps, &meter, threads);
    if (page.toMemo)
      for (std::string& line : CohortReportLines(labels[c], groups, minimumSize, memoPunctuation))
        state.memo.Append(std::move(line));
    if (file)
      for (const std::string& line : CohortReportLines(labels[c], groups, minimumSize, filePunctuation))
        file->WriteLine(line);
    found.groups.push_back(std::move(groups));
  }
}

// The groups by ID into jobName + "_siblings.csv", when the tables are wanted.
void WriteSiblingTable(AppState& state, int n, int minimumSize, const FoundGroups& found) {
  if (!state.job.resultTables) return;
  int32_t column = 0;
  const bool ids = state.layout.useId && TryStrToInt(state.layout.idColumn, column);
  const StringArray names = ids ? IndividualNamesOf(state.layout, state.data, n, state.originalIds)
                                : IndividualNames(n, state.originalIds, {});
  const std::string path = Trim(state.job.jobName) + "_siblings.csv";
  WriteSiblingGroupTable(found.labels, found.groups, minimumSize, names, path);
  RefreshCurrentDirectory(state);
  state.wroteFiles.push_back(FullPath(path));
}

// The search's progress goes to the front end, whose stop request ends it.
ProgressMeter SearchMeter(AppState& state, FrontEnd& frontEnd) {
  return ProgressMeter([&state, &frontEnd](const ProgressReport& report) {
    frontEnd.ShowProgress(report);
    StopAtRequest(state, report);
  });
}

// A stopped search: the memo keeps the cohorts reported, one line says how
// far it came; a file chosen keeps its old content.
[[noreturn]] void SearchStopped(AppState& state, const FoundGroups& found, const EJobStopped& e) {
  state.memo.Append("Sibling search " + std::string(e.what()) + " after " + IntToStr(Count(found.groups)) + " of " +
                    IntToStr(Count(found.labels)) + " cohorts.");
  throw EJobStopped(state.memo.Lines().back());
}

void SearchAndReport(AppState& state, FrontEnd& frontEnd, const dna_type& genotypes, int n, int minimumSize,
                     int threads, FoundGroups& found) {
  ProgressMeter meter = SearchMeter(state, frontEnd);
  if (!state.siblings.toFile) {
    ReportSiblingGroups(state, genotypes, n, minimumSize, threads, nullptr, found, meter);
    return;
  }
  const std::string path = SiblingOutputPath(frontEnd);
  WithDirectoryRefresh(state, [&](bool& opened) {
    TextFileWriter file(path, TextFileWriter::Mode::Replace);
    opened = true;
    ReportSiblingGroups(state, genotypes, n, minimumSize, threads, &file, found, meter);
    file.Close();
  });
}

}  // namespace

void Button2Click(AppState& state, FrontEnd& frontEnd) {
  const SiblingSettings& page = state.siblings;
  StrToInt(state.layout.missingAlleleCode);  // must be an integer; its value is not used
  const int n = RecordCount(state.layout);
  // Without records no genotype cell is read; the typed range, however wide,
  // then needs no table (a range beyond the table fails at record 1 otherwise).
  dna_type genotypes = n < 1         ? dna_type{}
                       : state.panel ? ReadPanelGenotypes(*state.panel)
                                     : ReadGenotypes(state.data, state.layout);
  OrderAllelePairs(genotypes);
  const int minimumSize = page.useMinimumSize ? StrToInt(page.minimumSize) : 0;
  int threads = 0;  // the job's setting (or --threads)
  if (!ParseThreadsSetting(state.job.threads, threads)) throw EInvalidInt(kThreadsSettingMessage);
  FoundGroups found;
  state.searchRunning = true;
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{state.searchRunning};
  try {
    SearchAndReport(state, frontEnd, genotypes, n, minimumSize, threads, found);
  } catch (const EJobStopped& e) {
    SearchStopped(state, found, e);
  }
  WriteSiblingTable(state, n, minimumSize, found);
}

}  // namespace tav
