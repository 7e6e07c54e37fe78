// The job report: one HTML file with everything inline (styles, SVG plots),
// so that it opens anywhere without a network or a second file.
#include <cmath>
#include <filesystem>

#include "core/files.h"
#include "inputs/inputs.h"
#include "state/state.h"

namespace tav {

namespace {

constexpr int kTopRows = 50;       // rows of the pedigree table shown
// Both limits cut only what is listed; the paragraph under each shortened table gives the full
// count.
constexpr int kTopRelatives = 20;  // likely relatives shown

// Only the title is escaped here. The body goes in as it is, so callers must hand over finished
// HTML, built from Para, HtmlTable and the plot functions or escaped by themselves.
std::string Section(const std::string& id, const std::string& title, const std::string& body) {
  return "<section id=\"" + id + "\"><h2>" + HtmlEscape(title) + "</h2>" + body + "</section>\n";
}
// Escapes its text, so markup passed in would show up as characters on the page.
std::string Para(const std::string& text) { return "<p>" + HtmlEscape(text) + "</p>"; }
std::string Fixed(double v, int digits) {
  // Scales, rounds to a whole number and scales back: 0.12345 with 4 digits becomes 1234.5, then
  // 1235, then 0.1235. A small negative such as -0.001 with 2 digits rounds to minus zero; adding
  // 0.0 turns that into plain zero, so no stray minus sign is printed.
  const double scale = std::pow(10.0, digits);
  return FloatToStr(std::round(v * scale) / scale + 0.0);
}

// Needs state.lastJob to be set, which JobReportHtml checks before it calls any section.
std::string SettingsSection(const AppState& state) {
  // Three settings a row keeps the long list short.
  constexpr size_t kPerRow = 3;
  std::vector<std::vector<std::string>> rows;
  const auto& settings = state.lastJob->settings;
  for (size_t k = 0; k < settings.size(); ++k) {
    // Index 0 already opens a row, so rows.back() exists whenever a setting is added. With 7
    // settings the rows hold 3, 3 and 1 pairs, and the last one is then filled up with 4 blank
    // cells to match the six headings.
    if (k % kPerRow == 0) rows.emplace_back();
    rows.back().push_back(settings[k].first);
    rows.back().push_back(settings[k].second);
  }
  while (!rows.empty() && rows.back().size() < 2 * kPerRow) rows.back().push_back("");
  return Section("settings", "Settings of the job",
                 HtmlTable({"setting", "value", "setting", "value", "setting", "value"}, rows));
}

std::string DataSection(const AppState& state, const ResultTable& t) {
  // The counts come from the inputs kept with the results, so relativeInputs must not be null.
  // Individuals, loci and allele columns are all numbered from 1.
  const RelativeInputs& in = *t.relativeInputs;
  const int n = in.genotypes.individuals, L = in.genotypes.loci;
  // Counted in place: unpacking a large panel would take 8 bytes a genotype.
  int64_t missing = 0;
  if (in.genotypes.IsPacked()) {
    // Packed genotypes give the number of typed loci per individual, and each untyped locus stands
    // for two missing alleles: 8 typed loci out of 10 add 4.
    const IntegerArray typed = TypedLociOfIndividuals(in.genotypes, 0);
    for (int i = 1; i <= n; ++i) missing += 2 * int64_t{L - typed[i]};
  } else {
    // Unpacked genotypes are looked at allele by allele over the 2 * L columns; a code of 0 or
    // below counts as missing.
    for (int i = 1; i <= n; ++i)
      for (int c = 1; c <= 2 * L; ++c) missing += in.genotypes.genotypes[static_cast<size_t>(i)][c] <= 0;
  }
  int ages = 0, males = 0, females = 0, withParents = 0;
  // A negative age is an unknown one, sex 2 is male and 1 female, and whatever is left over is
  // reported as unknown sex. An individual with two assigned parents counts once in withParents.
  for (int i = 1; i <= n; ++i) {
    ages += in.demographic.ages[i] >= 0;
    males += in.demographic.sexes[i] == 2;
    females += in.demographic.sexes[i] == 1;
    withParents += t.rows[i].assigned.parent1 > 0 || t.rows[i].assigned.parent2 > 0;
  }
  // The missing share is taken of all 2 * n * L alleles: 50 missing among 100 individuals at 10
  // loci is 2.5 %. The leading 2.0 makes the product a double, so a large panel cannot overflow an
  // int, and the test of n and L avoids a division by zero.
  std::vector<std::vector<std::string>> summary = {
      {"individuals", IntToStr(n)},
      {"loci", IntToStr(L)},
      {"missing alleles", Fixed(n && L ? 100.0 * static_cast<double>(missing) / (2.0 * n * L) : 0, 2) + " %"},
      {"known ages", IntToStr(ages)},
      {"males, females, unknown sex",
       IntToStr(males) + ", " + IntToStr(females) + ", " + IntToStr(n - males - females)},
      {"samples", IntToStr(t.samples)},
      {"individuals with an assigned parent", IntToStr(withParents)}};
  std::string body = HtmlTable({"", ""}, summary);
  const StringArray problems = CheckDataTable(state);
  body += "<h3>Checks of the data table</h3>";
  if (problems.empty()) body += Para("Check Data finds no problem.");
  else {
    body += "<ul>";
    for (const std::string& p : problems) body += "<li>" + HtmlEscape(p) + "</li>";
    body += "</ul>";
  }
  return Section("data", "Data summary and checks", body);
}

// ---- marker statistics ------------------------------------------------------------
// The data table's marker statistics and, after the job, the mismatches of its
// confident assignments per locus with the loci that stand out, as the
// marker-statistics command computes them.
std::string MarkerSection(const AppState& state) {
  MarkerReport report;
  // A failure here costs only this section: the reason is printed in its place and the rest of the
  // report still gets built.
  try {
    report = ComputeMarkerReport(state);
  } catch (const std::exception& e) {
    return Section("markers", "Marker statistics", Para(std::string("No marker statistics: ") + e.what()));
  }
  const std::vector<StringArray> rows =
      MarkerStatisticsRows(report.table, report.mismatches ? &*report.mismatches : nullptr);
  const StringArray header = MarkerStatisticsHeader();
  // A long panel: the first loci and the flagged ones, then the combined rows.
  const int loci = static_cast<int>(report.table.loci.size());
  // The list holds locus numbers counted from 1, whereas rows starts at index 0, hence the l - 1
  // below. Without mismatches an empty flag array is passed, so no locus is added for being
  // flagged.
  const std::vector<int> shown = ReportedLoci(loci, report.mismatches ? report.mismatches->flagged : BooleanArray{});
  std::vector<std::vector<std::string>> listed;
  for (const int l : shown)
    listed.emplace_back(rows[static_cast<size_t>(l - 1)].begin(), rows[static_cast<size_t>(l - 1)].end());
  // Rows from index loci onwards are the combined ones. They are copied whatever the length of the
  // panel: with 200 loci, copying starts at rows[200].
  for (size_t r = static_cast<size_t>(loci); r < rows.size(); ++r) listed.emplace_back(rows[r].begin(), rows[r].end());
  std::string body = Para(report.summary) + HtmlTable({header.begin(), header.end()}, listed);
  if (static_cast<int>(shown.size()) < loci)
    body += Para(IntToStr(static_cast<int>(shown.size())) + " of " + IntToStr(loci) + " loci listed (the first " +
                 IntToStr(kReportLoci) + " and any flagged later); every locus is in the CSV of marker-statistics.");
  if (report.mismatches) {
    // These are warning texts, not the per-locus flags used above; just the first of them is
    // shown.
    const StringArray flagged = LocusMismatchWarnings(*report.mismatches, state.locusNames);
    body += flagged.empty() ? Para("No locus stands out among the mismatches of the confident assignments.")
                            : Para(flagged.front());
  }
  return Section("markers", "Marker statistics", body);
}
// ------------------------------------------------------------------------------------

std::string StudySection(const AppState& state) {
  // A study counts only if its key equals the calibration key of the last job. One made under
  // other settings would describe the accuracy of a different analysis.
  if (!state.lastStudy || state.lastStudy->key != state.lastJob->calibrationKey)
    return Section("study", "Accuracy and calibration",
                   Para("No simulation study of these settings was run in this session."));
  const auto& scores = state.lastStudy->scores;
  int64_t individuals = 0, exact = 0, trueLinks = 0, assigned = 0, correct = 0;
  // The counts are summed over the replicates before any division, so larger replicates weigh
  // more: 8 right of 10 and 30 right of 90 give 38 / 100 = 0.38, not the mean of the two rates.
  for (const ReplicateScore& r : scores) {
    individuals += r.individuals, exact += r.exactlyRight;
    trueLinks += r.trueLinks, assigned += r.assignedLinks, correct += r.correctLinks;
  }
  // A zero denominator, as when no link was assigned, leaves the cell blank instead of dividing by
  // zero. Recall divides the correct links by the true ones, precision by the assigned ones.
  auto share = [](int64_t a, int64_t b) { return b ? Fixed(static_cast<double>(a) / b, 4) : std::string(); };
  std::string body = HtmlTable({"replicates", "exactly right", "recall", "precision"},
                               {{IntToStr(static_cast<long long>(scores.size())), share(exact, individuals),
                                 share(correct, trueLinks), share(correct, assigned)}});
  RealArray x, y;
  std::vector<std::vector<std::string>> rows;
  for (const CalibrationPoint& p : state.lastStudy->points) {
    x.push_back(p.reported), y.push_back(p.calibrated);
    rows.push_back({Fixed(p.reported, 4), Fixed(p.calibrated, 4), IntToStr(p.weight)});
  }
  body += SvgLinePlot("Calibration: fraction right against reported frequency", x, y, "reported frequency",
                      "fraction right", true);
  body += HtmlTable({"reported", "calibrated", "assignments"}, rows);
  return Section("study", "Accuracy and calibration of the last study on these settings", body);
}

std::string PedigreeSection(const ResultTable& t) {
  std::vector<std::vector<std::string>> rows;
  // Entry 0 of t.rows is a placeholder, so the last individual's number is the size less one.
  const int n = static_cast<int>(t.rows.size()) - 1;
  for (int i = 1; i <= std::min(n, kTopRows); ++i) rows.push_back(PedigreeTableRow(t, i));
  std::string body = HtmlTable(PedigreeTableHeader(t), rows);
  if (n > kTopRows)
    body += Para("The first " + IntToStr(kTopRows) + " of " + IntToStr(n) + " individuals; all are in " + t.jobName +
                 "_pedigree.csv.");
  return Section("pedigree", "Pedigree table", body);
}

std::string PlotsSection(const AppState& state, const ResultTable& t) {
  // The 10 bins are tied to the division by 10.0 in the labels, where bin 3 becomes 0.3-0.4;
  // change both together.
  const IntegerArray counts = FrequencyHistogram(t, 10);
  std::vector<std::string> labels;
  std::vector<double> values;
  for (int b = 0; b < static_cast<int>(counts.size()); ++b) {
    labels.push_back(Fixed(b / 10.0, 1) + "-" + Fixed((b + 1) / 10.0, 1));
    values.push_back(counts[b]);
  }
  std::string body = SvgBarChart("Frequency of the assigned pair", labels, values, "pair frequency", "individuals");
  // The two vectors serve several charts in turn. Without clearing them, the bars of the previous
  // chart would reappear in the next.
  labels.clear(), values.clear();
  // The locus number is both label and direct index into locusMismatches, with no shift by one as
  // in the marker rows.
  const std::vector<int> charted = LociOfMost(t.locusMismatches);
  for (const int l : charted) {
    labels.push_back(IntToStr(l));
    values.push_back(t.locusMismatches[static_cast<size_t>(l)]);
  }
  body += SvgBarChart("Mismatches per locus (assigned parents)", labels, values, "locus", "individuals");
  if (const int loci = Count(t.locusMismatches); static_cast<int>(charted.size()) < loci)
    body += Para("The " + IntToStr(static_cast<int>(charted.size())) + " of " + IntToStr(loci) +
                 " loci with the most mismatches of the assigned parents are charted.");
  // The score file is looked for beside the first result file: with out/run1_COM.txt and the job
  // name run1, the path is out/run1_SCO.txt.
  if (t.scores && !state.resultFiles.empty()) {
    const std::string path =
        (std::filesystem::path(state.resultFiles.front()).parent_path() / (t.jobName + "_SCO.txt")).string();
    // A score file that is absent or cannot be read turns into a sentence in the section; the
    // other plots are kept.
    try {
      const ScoreTrace trace = ReadScoreTrace(path, t);
      body += SvgLinePlot(t.chain ? "Score trace of the chain (bits)" : "Score of each sample", trace.x, trace.y,
                          t.chain ? "thousands of transitions after the burn-in" : "sample", "score");
    } catch (const std::exception& e) {
      body += Para(std::string("Score trace: no score file (") + e.what() + ").");
    }
  }
  if (state.lastComparison) {
    labels.clear(), values.clear();
    // The loop number is cast to the status and also indexes counts, so the statuses must run
    // without gaps from 0 to kParentStatuses - 1.
    for (int s = 0; s < kParentStatuses; ++s) {
      labels.push_back(ParentStatusName(static_cast<ParentStatus>(s)));
      values.push_back(state.lastComparison->counts[s]);
    }
    body += SvgBarChart("Comparison with the known pedigree", labels, values, "parent slots", "count");
  }
  return Section("plots", "Plots", body);
}

// Takes the state as non-const because LatestRelatives may compute the pairs and store them there.
// Its exceptions, for instance for a bad threads setting, are not caught here and end the whole
// report.
std::string RelativesSection(AppState& state, const ResultTable& t) {
  const std::vector<RelativePair> likely = LikelyRelatives(LatestRelatives(state), t);
  if (likely.empty()) return Section("relatives", "Likely relatives", Para("No unconnected close relatives."));
  std::vector<std::vector<std::string>> rows;
  for (size_t k = 0; k < likely.size() && k < kTopRelatives; ++k) rows.push_back(RelativesTableRow(likely[k], t));
  return Section("relatives", "Likely relatives the pedigree does not connect",
                 HtmlTable(RelativesTableHeader(), rows) +
                     Para(IntToStr(static_cast<long long>(likely.size())) + " pairs in all."));
}

std::string ChainSection(const AppState& state) {
  if (!state.chainDiagnostics) return Section("chains", "Chain diagnostics", Para("The job ran one chain or none."));
  const ChainDiagnostics& d = *state.chainDiagnostics;
  std::vector<std::vector<std::string>> rows;
  // The cells follow the order of the headings in the table below, so a new column has to be added
  // in both places.
  auto row = [](const std::string& name, const ChainSummary& c) {
    return std::vector<std::string>{name,
                                    IntToStr(c.transitions),
                                    Fixed(c.acceptanceRate, 4),
                                    IntToStr(c.samples),
                                    Fixed(c.scoreMean, 3),
                                    Fixed(c.scoreSd, 3),
                                    Fixed(c.scoreEss, 1)};
  };
  for (const ChainSummary& c : d.chains) rows.push_back(row(IntToStr(c.chain), c));
  rows.push_back(row("all", d.all));
  return Section(
      "chains", "Chain diagnostics",
      HtmlTable({"chain", "transitions", "acceptance rate", "samples", "score mean", "score sd", "ESS"}, rows) +
          Para("Split R-hat across the chains: " + Fixed(d.splitRHat, 4)));
}

}  // namespace

// Checks up front what the sections dereference without testing: the results, their relative
// inputs and the last job.
std::string JobReportHtml(AppState& state) {
  if (!state.results || !state.results->relativeInputs || !state.lastJob)
    throw EInvalidInt("No job has left results by ID: run a job with Result tables by ID before asking for a report");
  const ResultTable& t = *state.results;
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Job report: " + HtmlEscape(t.jobName) +
      "</title><style>body{font-family:sans-serif;margin:2em;max-width:70em}table{border-collapse:collapse;"
      "margin:.5em 0}td,th{border:1px solid #bbb;padding:2px 6px;font-size:12px;text-align:left}th{background:#eee}"
      "svg{display:block;margin:.8em 0}</style></head><body>\n";
  bool single = false;
  // The settings are kept as text pairs, so the inference type has to be found by its key.
  for (const auto& [key, value] : state.lastJob->settings) single |= key == "inference" && value == "SingleEstimate";
  const std::string count = IntToStr(t.samples) + (t.samples == 1 ? " sample" : " samples");
  // The sample count is joined to the chain and sampler wordings only, giving for example
  // "Metropolis chain, 1000 samples"; a single estimate stands alone.
  const std::string kind = single ? "single estimate"
                                  : (t.chain ? "Metropolis chain, " : "independent samples, ") + count;
  html += "<h1>Job report: " + HtmlEscape(t.jobName) + "</h1>" +
          Para(std::string("Tavolin ") + ProgramVersion() + ", " + kind + ".");
  // The concatenation fixes the order on the page, but C++ may run the calls in another order, so
  // no section may rely on what a different one has done.
  html += SettingsSection(state) + DataSection(state, t) + MarkerSection(state) + StudySection(state) +
          PedigreeSection(t) + PlotsSection(state, t) + RelativesSection(state, t) + ChainSection(state);
  return html + "</body></html>\n";
}

std::string SaveReport(AppState& state, const std::string& path) {
  // The page is complete before any file is touched, so an exception while building it leaves an
  // earlier report in place. The call also proves that state.results is set for the default name.
  const std::string html = JobReportHtml(state);
  const std::string target = path.empty() ? state.results->jobName + "_report.html" : path;
  WriteFileAtomically(target, html);
  state.wroteFiles.push_back(FullPath(target));
  return target;
}

}  // namespace tav
