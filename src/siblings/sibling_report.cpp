/*
 * Turns the group column of the data grid into cohorts of record numbers, formats one cohort's
 * sibling groups as text lines, and picks a file name that is still free. ReadGroupColumn keeps
 * cohorts and labels parallel, so one index names both a cohort and its label. Arrays count from
 * 1, with slot 0 as filler.
 */
#include <cstdio>
#include <filesystem>
#include <unordered_map>

#include "inputs/inputs.h"
#include "siblings/siblings.h"

namespace tav {

namespace {

bool IsPlainFileNameChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' || c == '.';
}

// Does not follow links, so a dangling symbolic link also counts as a taken name.
bool PathExists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

void ReadGroupColumn(const TextGrid& grid, const DataLayout& layout, IntegerMatrix& cohorts, StringArray& labels) {
  const int n = RecordCount(layout);
  const int column = StrToInt(layout.groupColumn);
  cohorts.assign(1, IntegerArray());
  labels.assign(1, std::string());
  std::unordered_map<std::string, int> indexOf;
  for (int r = 1; r <= n; ++r) {
    std::string text = Trim(grid.Cell(column, r));
    // A known text keeps its index and a new one gets the next. Rows B, A, B give labels B = 1 and
    // A = 2, with cohorts {1, 3} and {2}.
    auto [it, isNew] = indexOf.try_emplace(text, Count(labels) + 1);
    if (isNew) {
      Append(labels, text);
      Append(cohorts, IntegerArray(1, 0));
    }
    Append(cohorts[it->second], r);
  }
}

std::string SiblingGroupLine(const IntegerArray& group, bool punctuate) {
  std::string line;
  for (int i = 1; i <= Count(group); ++i) {
    line += IntToStr(group[i]);
    line += ' ';
  }
  if (punctuate) line += '0';
  return line;
}

std::vector<std::string> CohortReportLines(const std::string& label, const IntegerArrayList& groups, int minimumSize,
                                           const SiblingPunctuation& punctuation) {
  // A cohort without a large enough group still yields one line, its label or "0".
  std::vector<std::string> lines;
  if (!punctuation.cohorts) lines.push_back(label);
  for (int g = 1; g <= Count(groups); ++g)
    if (Count(groups[g]) >= minimumSize) lines.push_back(SiblingGroupLine(groups[g], punctuation.groups));
  if (punctuation.cohorts) lines.push_back("0");
  return lines;
}

std::string DerivedSiblingFileName(const std::string& directory, const std::tm& when) {
  std::filesystem::path folder = std::filesystem::path(directory).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();  // a trailing separator
  std::string base = folder.filename().string();
  if (base.empty() || base == "." || base == "..") base = "siblings";  // the root or an unnamed folder
  // Works byte by byte: "run 1" becomes "run_1", and a two-byte UTF-8 letter becomes two
  // underscores.
  for (char& c : base)
    if (!IsPlainFileNameChar(static_cast<unsigned char>(c))) c = '_';
  char stamp[80];
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01.
  std::snprintf(stamp, sizeof stamp, "_%04d-%02d-%02d_%02d-%02d-%02d", when.tm_year + 1900, when.tm_mon + 1,
                when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
  return base + stamp + ".txt";
}

std::string UnusedFilePath(const std::string& directory, const std::string& name) {
  const std::filesystem::path dir(directory);
  std::filesystem::path candidate = dir / name;
  const std::filesystem::path stem = std::filesystem::path(name).stem();
  const std::string extension = std::filesystem::path(name).extension().string();
  // With report.txt and report_2.txt present the result is report_3.txt.
  for (int copy = 2; PathExists(candidate); ++copy)
    candidate = dir / (stem.string() + "_" + IntToStr(copy) + extension);
  return candidate.string();
}

}  // namespace tav
