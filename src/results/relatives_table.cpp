/*
 * Turns scored pairs into a CSV table, and picks out those whose likeliest relationship is close
 * although the assigned parents do not explain it. The pedigree code of a pair is read from the
 * assigned parents alone, at most two generations up, while the likelihoods come ready-made in
 * each RelativePair. The table is built in memory as one string and handed over in a single write.
 */
#include <algorithm>
#include <cmath>

#include "results/results.h"

namespace tav {

namespace {

// A record out of range, 0 included, gives a default ParentPair, so callers may pass on a parent
// number unchecked.
ParentPair Parents(const ResultTable& t, int i) {
  return i > 0 && i < static_cast<int>(t.rows.size()) ? t.rows[static_cast<size_t>(i)].assigned : ParentPair{};
}

// The test parent > 0 keeps an unassigned parent from matching the empty slot of a child.
bool IsParentOf(const ResultTable& t, int parent, int child) {
  const ParentPair p = Parents(t, child);
  return parent > 0 && (p.parent1 == parent || p.parent2 == parent);
}

// Assigned parents the two share (0, 1 or 2).
int SharedParents(const ResultTable& t, int a, int b) {
  // The order of the parents does not matter: 3 and 7 against 7 and 3 gives 2.
  const ParentPair p = Parents(t, a), q = Parents(t, b);
  int shared = 0;
  for (const int32_t x : {p.parent1, p.parent2})
    if (x > 0 && (x == q.parent1 || x == q.parent2)) ++shared;
  return shared;
}

// a is a grandparent of b, or a sibling of one of b's parents (2: full).
bool IsGrandparentOf(const ResultTable& t, int a, int b) {
  const ParentPair p = Parents(t, b);
  return IsParentOf(t, a, p.parent1) || IsParentOf(t, a, p.parent2);
}
int AvuncularOf(const ResultTable& t, int a, int b) {
  const ParentPair p = Parents(t, b);
  int most = 0;
  // Without x != a, a parent of b would be compared with itself, share both its parents and come
  // out as a full sibling of b's parent.
  for (const int32_t x : {p.parent1, p.parent2})
    if (x > 0 && x != a) most = std::max(most, SharedParents(t, a, x));
  return most;
}

// A relationship the ages rule out gets an empty cell. Adding 0.0 turns a negative zero into 0, as
// when -0.00001 is rounded.
std::string Cell(const RelativePair& p, int r) {
  if (!p.allowed[r]) return std::string();
  return FloatToStr(std::round(p.logLik[r] * 1e4) / 1e4 + 0.0);
}

}  // namespace

// The first match wins, so a pair that fits several codes gets the earliest: a parent and child
// who also share a parent are "PO", not "HS". Directed relationships are tried both ways round,
// and no link found gives an empty text.
std::string PedigreeRelationship(const ResultTable& t, int a, int b) {
  if (IsParentOf(t, a, b) || IsParentOf(t, b, a)) return "PO";
  const int shared = SharedParents(t, a, b);
  if (shared == 2) return "FS";
  if (shared == 1) return "HS";
  if (IsGrandparentOf(t, a, b) || IsGrandparentOf(t, b, a)) return "GP";
  const int avuncular = std::max(AvuncularOf(t, a, b), AvuncularOf(t, b, a));
  if (avuncular == 2) return "FA";
  if (avuncular == 1) return "HA";
  return std::string();
}

std::vector<RelativePair> LikelyRelatives(const std::vector<RelativePair>& pairs, const ResultTable& table) {
  // p.best can hold several tied relationships; one close bit among them is enough to keep the
  // pair.
  constexpr uint32_t kCloseDegrees = (1u << static_cast<int>(Relationship::ParentOffspring)) |
                                     (1u << static_cast<int>(Relationship::FullSibling)) |
                                     (1u << static_cast<int>(Relationship::HalfSibling)) |
                                     (1u << static_cast<int>(Relationship::Grandparent)) |
                                     (1u << static_cast<int>(Relationship::FullAvuncular));
  std::vector<RelativePair> likely;
  for (const RelativePair& p : pairs)
    if ((p.best & kCloseDegrees) != 0 && PedigreeRelationship(table, p.a, p.b).empty()) likely.push_back(p);
  // Strongest evidence against unrelated first; pairs of equal ratio keep their incoming order.
  std::stable_sort(likely.begin(), likely.end(), [](const RelativePair& x, const RelativePair& y) {
    return RelatedLogRatio(x) > RelatedLogRatio(y);
  });
  return likely;
}

// The columns must stay in the order in which RelativesTableRow pushes its cells.
std::vector<std::string> RelativesTableHeader() {
  std::vector<std::string> header{"individual1", "individual2"};
  for (int r = 0; r < kRelationships; ++r) header.push_back(std::string("loglik_") + RelationshipCode(r));
  for (const char* h : {"most_likely", "margin", "candidate_pair", "pedigree_relationship"}) header.push_back(h);
  return header;
}

std::vector<std::string> RelativesTableRow(const RelativePair& p, const ResultTable& table) {
  // A record without an entry in names is shown by its number.
  auto name = [&table](int i) {
    return i > 0 && i < static_cast<int>(table.names.size()) ? table.names[static_cast<size_t>(i)] : IntToStr(i);
  };
  std::vector<std::string> row{name(p.a), name(p.b)};
  for (int r = 0; r < kRelationships; ++r) row.push_back(Cell(p, r));
  row.push_back(BestRelationshipText(p.best));
  row.push_back(FloatToStr(std::round(p.margin * 1e4) / 1e4 + 0.0));
  row.push_back(p.candidate ? "true" : "false");
  row.push_back(PedigreeRelationship(table, p.a, p.b));
  return row;
}

void WriteRelativesTable(const std::vector<RelativePair>& pairs, const ResultTable& table, const std::string& path) {
  std::string out = CsvLine(RelativesTableHeader()) + "\r\n";
  for (const RelativePair& p : pairs) out += CsvLine(RelativesTableRow(p, table)) + "\r\n";
  WriteFileAtomically(path, out);
}

std::string RelativesFileName(const std::string& jobName) { return jobName + "_relatives.csv"; }

}  // namespace tav
