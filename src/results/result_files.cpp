/*
 * Writes a job's results as two CSV tables and a pedigree diagram in DOT, and sibling groups as a
 * further CSV table. Each writer builds its whole text in memory and passes it to
 * WriteFileAtomically, which fills a temporary file and renames it over the target, so a failed
 * write leaves an earlier file in place. Records count from 1 throughout, and element 0 of the row
 * arrays is skipped. WriteResultTables runs the three writers of a job in turn and removes the
 * finished files if a later one throws. Columns stored by AddExtraColumns must be in the table
 * before it is written.
 */
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>

#include "results/results.h"

namespace tav {

namespace {

// Record 0 or one out of range gives an empty text, so a missing parent becomes an empty cell.
std::string Name(const ResultTable& t, int32_t record) {
  return record > 0 && record < static_cast<int>(t.names.size()) ? t.names[static_cast<size_t>(record)] : std::string();
}

// A negative count stands for no value and leaves the cell empty, while a count of 0 is printed.
std::string Count0(int32_t v) { return v < 0 ? std::string() : IntToStr(v); }

// Frequencies and LOD scores: the general format of at most 15 digits, LOD
// rounded to 4 decimals so that the table reads at a glance.
std::string Real(double v) { return FloatToStr(v); }
std::string Lod(double v) { return FloatToStr(std::round(v * 1e4) / 1e4 + 0.0); }

std::string Boolean(bool v) { return v ? "true" : "false"; }

void AppendLine(std::string& out, const std::vector<std::string>& fields) {
  out += CsvLine(fields);
  out += "\r\n";
}

// Text inside a double-quoted DOT string.
std::string DotString(const std::string& text) {
  // Quotes and backslashes are escaped, so a backslash in a name cannot start a DOT escape or
  // swallow the closing quote. A line break becomes a space.
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n' || c == '\r') {
      out += ' ';
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// Nodes go by record number and carry the name only as a label, so two records of the same name
// stay two nodes. The letter keeps them apart from the "age" nodes.
std::string NodeId(int record) { return "n" + IntToStr(record); }

// Puts the individuals of each age on one rank. A negative age gives no rank, and the layout then
// places the node by its edges alone. t.ages needs an element for each row.
void DotRanks(const ResultTable& t, std::string& out) {
  std::map<int32_t, std::vector<int>, std::greater<>> byAge;  // oldest first
  for (int i = 1; i < static_cast<int>(t.rows.size()); ++i)
    if (t.ages[static_cast<size_t>(i)] >= 0) byAge[t.ages[static_cast<size_t>(i)]].push_back(i);
  // An invisible chain of age nodes keeps the ranks in age order even where
  // no parent link joins two generations.
  std::string chain;
  // Ages 5, 3 and 3 give two ranks and the chain age5 -> age3, which with rankdir=TB puts the
  // older above.
  for (const auto& [age, members] : byAge) {
    const std::string ageNode = "age" + IntToStr(age);
    out += "  { rank=same; " + ageNode + " [label=" + DotString("age " + IntToStr(age)) + ", shape=plaintext];";
    for (const int i : members) out += " " + NodeId(i) + ";";
    out += " }\r\n";
    chain += chain.empty() ? "  " + ageNode : " -> " + ageNode;
  }
  // A single age has nothing to be ordered against, so its chain is not written.
  if (byAge.size() > 1) out += chain + " [style=invis];\r\n";
}

void DotEdge(int32_t parent, int child, const char* colour, double frequency, std::string& out) {
  if (parent <= 0) return;
  // Frequencies from 0 to 1 give widths from 0.5 to 3, so even a rare parent has a visible line;
  // 0.8 gives 2.5.
  const double width = 0.5 + 2.5 * frequency;
  out += "  " + NodeId(parent) + " -> " + NodeId(child) + " [color=" + colour +
         ", penwidth=" + FloatToStr(std::round(width * 100) / 100) +
         ", label=" + DotString(FloatToStr(std::round(frequency * 1000) / 1000)) + "];\r\n";
}

// Each individual gets a node statement, so one without parents, offspring or age still appears.
// Orange marks an individual recorded as its own ancestor. Red and blue tell the two parents apart
// only if the table is by sex; otherwise both edges are grey.
std::string ResultDiagram(const ResultTable& t) {
  std::string out =
      "digraph pedigree {\r\n  rankdir=TB;\r\n  node [shape=box, fontsize=10];\r\n  edge [fontsize=8];\r\n";
  const int n = static_cast<int>(t.rows.size()) - 1;
  for (int i = 1; i <= n; ++i) {
    const IndividualResult& r = t.rows[static_cast<size_t>(i)];
    out += "  " + NodeId(i) + " [label=" + DotString(Name(t, i)) + (r.ownAncestor ? ", color=orange" : "") + "];\r\n";
  }
  DotRanks(t, out);
  for (int i = 1; i <= n; ++i) {
    const IndividualResult& r = t.rows[static_cast<size_t>(i)];
    DotEdge(r.assigned.parent1, i, t.bySex ? "red" : "grey40", r.frequency1, out);
    DotEdge(r.assigned.parent2, i, t.bySex ? "blue" : "grey40", r.frequency2, out);
  }
  out += "}\r\n";
  return out;
}

// The temporary file lies beside its target because rename cannot cross file systems. The process
// id keeps two processes on one machine from filling the same file; two threads writing the same
// path would share it.
std::string TemporaryPath(const std::string& path) { return path + ".part" + IntToStr(::getpid()); }

}  // namespace

// The order and the conditions must match PedigreeTableRow, or cells land under the wrong header.
// Both append the optimal parents, the direction, the stored columns and then the extras of this
// call.
std::vector<std::string> PedigreeTableHeader(const ResultTable& t, const std::vector<ExtraColumn>& extras) {
  const std::string a = t.bySex ? "dam" : "parent1", b = t.bySex ? "sire" : "parent2";
  std::vector<std::string> h = {"individual",
                                "record",
                                a,
                                b,
                                "pair_frequency",
                                a + "_frequency",
                                b + "_frequency",
                                "second_" + a,
                                "second_" + b,
                                "second_frequency",
                                a + "_mismatches",
                                b + "_mismatches",
                                "pair_mismatches",
                                "lod",
                                "own_ancestor"};
  if (t.hasOptimal) {
    h.push_back("optimal_" + a);
    h.push_back("optimal_" + b);
  }
  if (t.directionColumn) h.push_back("direction known");
  h.insert(h.end(), t.extraHeaders.begin(), t.extraHeaders.end());
  for (const ExtraColumn& e : extras) h.push_back(e.header);
  return h;
}

std::vector<std::string> PedigreeTableRow(const ResultTable& t, int i, const std::vector<ExtraColumn>& extras) {
  const IndividualResult& r = t.rows[static_cast<size_t>(i)];
  // Frequencies of a missing parent or second pair are left empty rather than printed as 0, which
  // would read as a measured value.
  std::vector<std::string> f = {Name(t, i),
                                IntToStr(i),
                                Name(t, r.assigned.parent1),
                                Name(t, r.assigned.parent2),
                                Real(r.pairFrequency),
                                r.assigned.parent1 > 0 ? Real(r.frequency1) : "",
                                r.assigned.parent2 > 0 ? Real(r.frequency2) : "",
                                r.hasSecond ? Name(t, r.second.parent1) : "",
                                r.hasSecond ? Name(t, r.second.parent2) : "",
                                r.hasSecond ? Real(r.secondFrequency) : "",
                                Count0(r.mismatches1),
                                Count0(r.mismatches2),
                                Count0(r.pairMismatches),
                                r.hasLod ? Lod(r.lod) : "",
                                Boolean(r.ownAncestor)};
  // The table's flag decides whether the columns exist, the row's only whether they are filled.
  // Both cells are pushed either way, so each row keeps the width of the header.
  if (t.hasOptimal) {
    f.push_back(r.hasOptimal ? Name(t, r.optimal.parent1) : "");
    f.push_back(r.hasOptimal ? Name(t, r.optimal.parent2) : "");
  }
  if (t.directionColumn) f.push_back(r.assigned.parent1 > 0 || r.assigned.parent2 > 0 ? Boolean(r.directionKnown) : "");
  // A stored column may be shorter than the table; the records beyond its end get empty cells.
  for (const StringArray& cells : t.extraCells)
    f.push_back(static_cast<size_t>(i) < cells.size() ? cells[static_cast<size_t>(i)] : std::string());
  for (const ExtraColumn& e : extras) f.push_back(e.cell ? e.cell(i) : "");
  return f;
}

// Calls each cell function now and stores the texts, so later changes to what it reads do not
// show. Passing the same extras to PedigreeTableRow as well would print these columns twice. A
// column without a function keeps its header and has empty cells.
void AddExtraColumns(ResultTable& t, const std::vector<ExtraColumn>& extras) {
  const int n = static_cast<int>(t.rows.size()) - 1;
  for (const ExtraColumn& e : extras) {
    StringArray cells = NewArray<StringArray>(n);
    if (e.cell)
      for (int i = 1; i <= n; ++i) cells[static_cast<size_t>(i)] = e.cell(i);
    t.extraHeaders.push_back(e.header);
    t.extraCells.push_back(std::move(cells));
  }
}

void WriteFileAtomically(const std::string& path, std::string_view content) {
  const std::string temporary = TemporaryPath(path);
  try {
    TextFileWriter file(temporary, TextFileWriter::Mode::Truncate);
    file.Write(content);
    // Closed before the rename, and inside the try, so that an error thrown on closing also
    // removes the temporary file and leaves the target untouched.
    file.Close();
  } catch (...) {
    std::remove(temporary.c_str());
    throw;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    // Saved first, because std::remove may overwrite errno before the error is reported.
    const int err = errno;
    std::remove(temporary.c_str());
    ThrowFileError("Cannot create file", path, err);
  }
}

void WritePedigreeTable(const ResultTable& t, const std::string& path, const std::vector<ExtraColumn>& extras) {
  std::string out;
  out.reserve(t.rows.size() * 96);
  AppendLine(out, PedigreeTableHeader(t, extras));
  for (int i = 1; i < static_cast<int>(t.rows.size()); ++i) AppendLine(out, PedigreeTableRow(t, i, extras));
  WriteFileAtomically(path, out);
}

// One line for each pair counted for an individual, so an individual may have several lines or
// none. A count of 30 in 40 samples gives 0.75; the divisor is at least 1, so a table of 0 samples
// does not divide by 0.
void WriteAssignmentTable(const ResultTable& t, const std::string& path) {
  std::string out;
  out.reserve(t.rows.size() * 64);
  AppendLine(out, {"individual", "parent1", "parent2", "count", "samples", "frequency"});
  const std::string samples = IntToStr(t.samples);
  for (int i = 1; i < static_cast<int>(t.pairs.size()); ++i)
    for (const PairCount& c : t.pairs[static_cast<size_t>(i)])
      AppendLine(out, {Name(t, i), Name(t, c.pair.parent1), Name(t, c.pair.parent2), IntToStr(c.count), samples,
                       Real(static_cast<double>(c.count) / std::max(1, t.samples))});
  WriteFileAtomically(path, out);
}

std::string PedigreeDiagramDot(const ResultTable& t) { return ResultDiagram(t); }

void WritePedigreeDiagram(const ResultTable& t, const std::string& path) {
  WriteFileAtomically(path, ResultDiagram(t));
}

// WriteResultTables picks these names by position, so their order is fixed: pedigree, assignments,
// diagram.
std::vector<std::string> ResultTableNames(const std::string& jobName) {
  return {jobName + "_pedigree.csv", jobName + "_assignments.csv", jobName + "_pedigree.dot"};
}

std::vector<std::string> WriteResultTables(const ResultTable& t, const std::string& jobName,
                                           const std::vector<ExtraColumn>& extras) {
  const std::vector<std::string> names = ResultTableNames(jobName);
  std::vector<std::string> written;
  try {
    WritePedigreeTable(t, names[0], extras);
    // A name is noted only once its writer has returned, so the cleanup removes just the files
    // this call completed. The writer that threw has already dealt with its own temporary file.
    written.push_back(names[0]);
    WriteAssignmentTable(t, names[1]);
    written.push_back(names[1]);
    WritePedigreeDiagram(t, names[2]);
    written.push_back(names[2]);
  } catch (...) {
    for (const std::string& name : written) std::remove(name.c_str());
    throw;
  }
  return written;
}

void WriteSiblingGroupTable(const StringArray& labels, const std::vector<IntegerArrayList>& groups, int minimumSize,
                            const StringArray& names, const std::string& path) {
  std::string out;
  AppendLine(out, {"cohort", "group", "individual"});
  for (int c = 1; c <= Count(labels) && c < static_cast<int>(groups.size()); ++c) {
    int number = 0;
    const IntegerArrayList& cohort = groups[static_cast<size_t>(c)];
    for (int k = 1; k <= Count(cohort); ++k) {
      const IntegerArray& group = cohort[static_cast<size_t>(k)];
      if (Count(group) < minimumSize) continue;
      // Numbers restart in each cohort and count only the groups listed: sizes 4, 1 and 3 with a
      // minimum of 2 become groups 1 and 2, with no gap for the one left out.
      const std::string g = IntToStr(++number);
      for (int m = 1; m <= Count(group); ++m) {
        const int32_t r = group[static_cast<size_t>(m)];
        // Unlike in the pedigree table, a record without a name is shown by its number, so that a
        // group member is not lost.
        const std::string name = r > 0 && r < static_cast<int>(names.size()) ? names[static_cast<size_t>(r)]
                                                                             : IntToStr(r);
        AppendLine(out, {labels[static_cast<size_t>(c)], g, name});
      }
    }
  }
  WriteFileAtomically(path, out);
}

}  // namespace tav
