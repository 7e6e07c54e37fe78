/*
 * Writes the scores of a simulation study to a folder, reads such a folder back, and joins studies
 * run in parts into one. WriteStudyFolder turns each replicate's counts into CSV rows and adds
 * totals and a calibration table derived from them. ReadStudyFolder restores just the counts and
 * the settings lines, because the ratios and the derived tables can be computed again from those.
 * MergeStudies then requires equal settings and a complete, non-overlapping set of replicates. The
 * settings lines, held as the fingerprint, tie the steps together: they give the planned number of
 * replicates and decide which studies belong together.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>

#include "study/study.h"

namespace tav {

namespace {

// Also the format check on reading: ReadStudyFolder compares the first line with this text exactly
// and takes cells 0 to 6 by position. A change of column order here must be made in the row built
// by WriteStudyFolder and in the reader too.
const char* kReplicatesHeader =
    "replicate,individuals,samples,exactly_right,true_links,assigned_links,correct_links,"
    "exactly_right_fraction,recall,precision";
// Checked on reading like the header above. The reader takes cells 0, 1, 4, 5 and 6 and skips the
// two bin limits, which follow from the bin number.
const char* kBinsHeader = "replicate,bin,bin_low,bin_high,assignments,right,count_sum";
const char* kCalibrationHeader =
    "bin_low,bin_high,assignments,right,mean_reported,fraction_right,calibrated_probability";
const char* kSummaryHeader =
    "replicates,individuals,exactly_right,true_links,assigned_links,correct_links,"
    "exactly_right_fraction,recall,precision,exactly_right_fraction_sd";

// A ratio in the general format; an empty cell when nothing was counted.
std::string Ratio(int64_t numerator, int64_t denominator) {
  // The test keeps a zero denominator from putting a NaN or infinity into the table.
  return denominator ? FloatToStr(static_cast<double>(numerator) / static_cast<double>(denominator)) : "";
}

std::string Join(const std::vector<std::string>& cells) {
  std::string line;
  // Cells are joined without quoting, so a cell must not contain a comma; Split could not undo it.
  for (size_t k = 0; k < cells.size(); ++k) line += (k ? "," : "") + cells[k];
  return line;
}

std::string Path(const std::string& folder, const char* name) {
  return (std::filesystem::path(folder) / name).string();
}

void WriteLines(const std::string& path, const std::string& header, const std::vector<std::string>& rows) {
  TextFileWriter file(path, TextFileWriter::Mode::Replace);
  // The settings file passes an empty header, so its first line is the first fingerprint line and
  // not a blank one.
  if (!header.empty()) file.WriteLine(header);
  for (const std::string& row : rows) file.WriteLine(row);
  file.Close();
}

// The ratios are pooled, total over total, and not averaged over replicates: 1 of 2 and 9 of 10
// individuals right give 10/12 = 0.833, where the mean of the two fractions is 0.7.
std::string SumsRow(const std::vector<ReplicateScore>& scores) {
  ReplicateScore t;
  for (const ReplicateScore& s : scores) {
    t.individuals += s.individuals;
    t.exactlyRight += s.exactlyRight;
    t.trueLinks += s.trueLinks;
    t.assignedLinks += s.assignedLinks;
    t.correctLinks += s.correctLinks;
  }
  // The spread of the per-replicate fraction, in replicate order.
  double sum = 0, squares = 0;
  // Floating-point sums depend on the order of the terms, so the same scores must come in the same
  // order to give the same text. Every score needs at least one individual, or the fraction is not
  // a number; ReadStudyFolder enforces this for scores it reads.
  for (const ReplicateScore& s : scores)
    sum += static_cast<double>(s.exactlyRight) / static_cast<double>(s.individuals);
  const double mean = sum / static_cast<double>(scores.size());
  for (const ReplicateScore& s : scores) {
    const double d = static_cast<double>(s.exactlyRight) / static_cast<double>(s.individuals) - mean;
    squares += d * d;
  }
  // Sample standard deviation, dividing by n - 1: fractions 0.5 and 0.9 have mean 0.7 and squares
  // summing to 0.08, so the result is the root of 0.08/1, about 0.283. With fewer than two
  // replicates there is no spread and the cell stays empty.
  const std::string sd = scores.size() > 1 ? FloatToStr(std::sqrt(squares / static_cast<double>(scores.size() - 1)))
                                           : "";
  return Join({IntToStr(static_cast<long long>(scores.size())), IntToStr(t.individuals), IntToStr(t.exactlyRight),
               IntToStr(t.trueLinks), IntToStr(t.assignedLinks), IntToStr(t.correctLinks),
               Ratio(t.exactlyRight, t.individuals), Ratio(t.correctLinks, t.trueLinks),
               Ratio(t.correctLinks, t.assignedLinks), sd});
}

std::vector<std::string> CalibrationRows(const std::vector<ReplicateScore>& scores) {
  const std::vector<CalibrationBin> total = TotalBins(scores);
  const std::vector<CalibrationPoint> points = IsotonicCalibration(scores);
  std::vector<std::string> rows;
  // Walks the points separately from the bins, moving on only at a bin with assignments. This
  // relies on IsotonicCalibration giving one point per non-empty bin, in bin order; if bins 0 and
  // 2 are filled and bin 1 is empty, bin 2 takes point 1.
  size_t p = 0;
  for (int b = 0; b < kCalibrationBins; ++b) {
    const CalibrationBin& bin = total[static_cast<size_t>(b)];
    std::string mean, calibrated;
    if (bin.assignments) {
      mean = FloatToStr(MeanReported(scores, b));
      calibrated = FloatToStr(points[p++].calibrated);
    }
    rows.push_back(Join({FloatToStr(BinLow(b)), FloatToStr(BinHigh(b)), IntToStr(bin.assignments), IntToStr(bin.right),
                         mean, Ratio(bin.right, bin.assignments), calibrated}));
  }
  return rows;
}

// ---- reading ------------------------------------------------------------------
[[noreturn]] void Malformed(const std::string& path, size_t line, const std::string& what) {
  throw EInvalidInt("Study file \"" + path + "\", line " + IntToStr(static_cast<long long>(line)) + ": " + what);
}

std::vector<std::string> Split(const std::string& line) {
  // Starting with one empty cell keeps empty cells in place: "a,,b" gives three cells, "a," gives
  // two, and an empty line gives one.
  std::vector<std::string> cells(1);
  for (const char c : line) {
    if (c == ',') cells.emplace_back();
    else cells.back() += c;
  }
  return cells;
}

// The rows of a CSV file below its header: the counts in the given cells.
std::vector<std::vector<int64_t>> ReadCountRows(const std::string& path, const char* header,
                                                const std::vector<size_t>& columns) {
  const std::vector<std::string> lines = ReadTextFileLines(path);
  if (lines.empty() || lines[0] != header) Malformed(path, 1, "the header is not \"" + std::string(header) + "\"");
  std::vector<std::vector<int64_t>> rows;
  for (size_t k = 1; k < lines.size(); ++k) {
    const std::vector<std::string> cells = Split(lines[k]);
    // The last wanted column stands for the highest, so columns must be non-empty and ascending.
    // Further cells are allowed and ignored, while a blank line is rejected whenever more than one
    // cell is needed. Line k of the vector is line k + 1 of the file.
    if (cells.size() < columns.back() + 1) Malformed(path, k + 1, "too few cells");
    std::vector<int64_t> row;
    for (const size_t c : columns) {
      const std::string& t = cells[c];
      // Eighteen digits always fit in 64 bits, so stoll cannot overflow. Since only digits pass,
      // signs, spaces and decimals are rejected and no count is negative.
      if (t.empty() || t.size() > 18 ||
          !std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        Malformed(path, k + 1, "cell " + IntToStr(static_cast<long long>(c + 1)) + " '" + t + "' is not a count");
      row.push_back(std::stoll(t));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

std::vector<std::string> WriteStudyFolder(const std::string& folder, const StudyResult& study) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw EInOutError("Cannot create folder \"" + folder + "\": " + error.message());
  std::vector<std::string> replicateRows, binRows;
  for (const ReplicateScore& s : study.scores) {
    replicateRows.push_back(Join({IntToStr(s.replicate), IntToStr(s.individuals), IntToStr(s.samples),
                                  IntToStr(s.exactlyRight), IntToStr(s.trueLinks), IntToStr(s.assignedLinks),
                                  IntToStr(s.correctLinks), Ratio(s.exactlyRight, s.individuals),
                                  Ratio(s.correctLinks, s.trueLinks), Ratio(s.correctLinks, s.assignedLinks)}));
    for (int b = 0; b < kCalibrationBins; ++b) {
      const CalibrationBin& bin = s.bins[static_cast<size_t>(b)];
      // Bins are numbered from 1 in the file and from 0 in memory; ReadStudyFolder subtracts the 1
      // again.
      binRows.push_back(Join({IntToStr(s.replicate), IntToStr(b + 1), FloatToStr(BinLow(b)), FloatToStr(BinHigh(b)),
                              IntToStr(bin.assignments), IntToStr(bin.right), IntToStr(bin.countSum)}));
    }
  }
  // All rows, the calibration and the totals included, are computed here before any existing file
  // is touched, so an exception in that work leaves an earlier study in the folder as it was.
  const std::vector<std::pair<std::string, std::pair<std::string, std::vector<std::string>>>> files = {
      {Path(folder, "replicates.csv"), {kReplicatesHeader, replicateRows}},
      {Path(folder, "replicate_calibration.csv"), {kBinsHeader, binRows}},
      {Path(folder, "calibration.csv"), {kCalibrationHeader, CalibrationRows(study.scores)}},
      {Path(folder, "summary.csv"), {kSummaryHeader, {SumsRow(study.scores)}}},
      // Last, and removed first: a folder left part-written by a failure has
      // no settings, so it is never merged (each file is replaced whole).
      {Path(folder, "settings.txt"), {"", study.fingerprint}},
  };
  std::filesystem::remove(files.back().first, error);
  std::vector<std::string> written;
  for (const auto& [path, content] : files) {
    WriteLines(path, content.first, content.second);
    written.push_back(path);
  }
  return written;
}

// A folder may hold fewer replicates than its settings plan, as one part of a divided study does;
// completeness is checked only by MergeStudies.
StudyResult ReadStudyFolder(const std::string& folder) {
  StudyResult study;
  const std::string settings = Path(folder, "settings.txt");
  study.fingerprint = ReadTextFileLines(settings);
  study.replicates = FingerprintReplicates(study.fingerprint);
  if (study.replicates < 1) Malformed(settings, 1, "no study.replicates line");
  const std::string replicates = Path(folder, "replicates.csv");
  std::map<int64_t, size_t> index;
  for (const auto& row : ReadCountRows(replicates, kReplicatesHeader, {0, 1, 2, 3, 4, 5, 6})) {
    ReplicateScore s;
    s.replicate = static_cast<int>(row[0]);
    s.individuals = row[1];
    s.samples = row[2];
    s.exactlyRight = row[3];
    s.trueLinks = row[4];
    s.assignedLinks = row[5];
    s.correctLinks = row[6];
    if (s.replicate < 1 || s.replicate > study.replicates || index.count(s.replicate) || s.individuals < 1 ||
        s.samples < 1)
      Malformed(replicates, study.scores.size() + 2,
                "replicate " + IntToStr(row[0]) + " is not a new replicate of 1.." + IntToStr(study.replicates) +
                    " with individuals and samples");
    // Taken before the push_back, so the size is the position the new score is about to get.
    index[s.replicate] = study.scores.size();
    study.scores.push_back(s);
  }
  const std::string bins = Path(folder, "replicate_calibration.csv");
  size_t line = 1;
  for (const auto& row : ReadCountRows(bins, kBinsHeader, {0, 1, 4, 5, 6})) {
    ++line;
    auto it = index.find(row[0]);
    if (it == index.end() || row[1] < 1 || row[1] > kCalibrationBins)
      Malformed(bins, line, "not a bin of a replicate in replicates.csv");
    study.scores[it->second].bins[static_cast<size_t>(row[1] - 1)] = {row[2], row[3], row[4]};
  }
  // Must wait until the bins are filled, because index holds positions in the unsorted vector.
  std::sort(study.scores.begin(), study.scores.end(),
            [](const ReplicateScore& a, const ReplicateScore& b) { return a.replicate < b.replicate; });
  return study;
}

StudyResult MergeStudies(const std::vector<StudyResult>& parts) {
  if (parts.empty()) throw EInvalidInt("merge-study: no study to merge");
  StudyResult merged;
  merged.fingerprint = parts[0].fingerprint;
  merged.replicates = parts[0].replicates;
  for (size_t p = 0; p < parts.size(); ++p) {
    if (parts[p].fingerprint != merged.fingerprint)
      throw EInvalidInt("merge-study: study " + IntToStr(static_cast<long long>(p + 1)) +
                        " was run with different settings from study 1 (settings.txt differs)");
    for (const ReplicateScore& s : parts[p].scores) merged.scores.push_back(s);
  }
  // Parts may be given in any order and may interleave; both checks below depend on this sort.
  std::sort(merged.scores.begin(), merged.scores.end(),
            [](const ReplicateScore& a, const ReplicateScore& b) { return a.replicate < b.replicate; });
  // After sorting, equal replicate numbers are neighbours, so comparing each with the one before
  // finds every overlap.
  for (size_t k = 1; k < merged.scores.size(); ++k)
    if (merged.scores[k].replicate == merged.scores[k - 1].replicate)
      throw EInvalidInt("merge-study: replicate " + IntToStr(merged.scores[k].replicate) + " is in two studies");
  // With duplicates ruled out, replicate r must stand at position r - 1, and the first mismatch
  // names the gap: for 1, 2, 4 of 4, position 2 holds 4, so 3 is missing. The size test comes
  // first so that a list that ends early is not read past its end.
  for (int r = 1; r <= merged.replicates; ++r)
    if (static_cast<int>(merged.scores.size()) < r || merged.scores[static_cast<size_t>(r - 1)].replicate != r)
      throw EInvalidInt("merge-study: replicate " + IntToStr(r) + " of 1.." + IntToStr(merged.replicates) +
                        " is missing");
  return merged;
}

}  // namespace tav
