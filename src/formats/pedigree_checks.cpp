// The checks of the reference pedigree and of the age window against the
// data: what a job would accept but what cannot be meant.
#include <algorithm>
#include <map>

#include "formats/formats.h"

namespace tav {

namespace {

constexpr int kExamples = 3;
constexpr size_t kMostDistinctAges = 5000;  // beyond it the pair counts are skipped
constexpr long long kWindowShare = 10;      // a window admitting under 1/10 of the pairs
constexpr long long kFewestPairs = 100;     // fewer pairs say nothing of the window

struct Columns {
  int n = 0;
  IntegerArray parent1, parent2;  // 0 where none or not a record
  IntegerArray ages;              // -1 where unknown
  IntegerArray sexes;             // 2 male, 1 female, 0 otherwise
};

int32_t CellInt(const TextGrid& g, int c, int r, int32_t otherwise) {
  int32_t v = 0;
  return TryStrToInt(g.Cell(c, r), v) ? v : otherwise;
}

// A ticked column field as a column of the table, or 0.
int ColumnOf(bool use, const std::string& field, int last, int width = 1) {
  int32_t c = 0;
  return use && TryStrToInt(Trim(field), c) && c >= 1 && c + width - 1 <= last ? c : 0;
}

Columns ReadColumns(const TextGrid& g, const DataLayout& layout, int n) {
  Columns k;
  k.n = n;
  const int last = g.ColCount() - 1;
  k.parent1 = k.parent2 = k.sexes = NewArray<IntegerArray>(n);
  k.ages = IntegerArray(static_cast<size_t>(n) + 1, -1);
  if (const int p = ColumnOf(layout.usePedigree, layout.pedigreeColumn, last, 2))
    for (int r = 1; r <= n; ++r) {
      const int32_t a = CellInt(g, p, r, 0), b = CellInt(g, p + 1, r, 0);
      k.parent1[r] = a >= 1 && a <= n ? a : 0;
      k.parent2[r] = b >= 1 && b <= n ? b : 0;
    }
  int32_t missingAge = -1;
  TryStrToInt(Trim(layout.missingAgeCode), missingAge);
  if (const int c = ColumnOf(layout.useAge, layout.ageColumn, last))
    for (int r = 1; r <= n; ++r) {
      const int32_t a = CellInt(g, c, r, -1);
      k.ages[r] = a == missingAge ? -1 : a;
    }
  if (const int c = ColumnOf(layout.useSex, layout.sexColumn, last)) {
    const std::string male = Trim(layout.maleCode), female = Trim(layout.femaleCode);
    for (int r = 1; r <= n; ++r) {
      const std::string s = Trim(g.Cell(c, r));
      k.sexes[r] = s == male ? 2 : s == female ? 1 : 0;
    }
  }
  return k;
}

void Flush(StringArray& out, const std::string& head, const StringArray& places, const std::string& tail) {
  if (places.empty()) return;
  std::string text = head + ": ";
  for (int i = 0; i < std::min<int>(kExamples, static_cast<int>(places.size())); ++i)
    text += (i ? "; " : "") + places[static_cast<size_t>(i)];
  if (places.size() > static_cast<size_t>(kExamples))
    text += "; and " + IntToStr(static_cast<long long>(places.size()) - kExamples) + " more";
  out.push_back(text + tail);
}

// With the sex rule on, a job never pairs two parents of one known sex, so a
// dam recorded as male (or a sire as female) cannot be the reference pair.
void CheckParentSexes(const Columns& k, const DataLayout& layout, StringArray& out) {
  StringArray dams, sires;
  for (int r = 1; r <= k.n; ++r) {
    if (const int d = k.parent1[r]; d && k.sexes[d] == 2)
      dams.push_back("record " + IntToStr(r) + " has the dam " + IntToStr(d) + " ('" + Trim(layout.maleCode) + "')");
    if (const int s = k.parent2[r]; s && k.sexes[s] == 1)
      sires.push_back("record " + IntToStr(r) + " has the sire " + IntToStr(s) + " ('" + Trim(layout.femaleCode) +
                      "')");
  }
  const std::string tail =
      "; with \"Use available sex data\" ticked a job never pairs two parents of one sex: correct the \"Sex\" "
      "column or untick the box";
  Flush(out, "Reference pedigree dams (first parent) recorded as male", dams, tail);
  Flush(out, "Reference pedigree sires (second parent) recorded as female", sires, tail);
}

// Each cycle of the parent links once, as the records along it.
void CheckCycles(const Columns& k, StringArray& out) {
  enum : char { kNew, kOnPath, kDone };
  std::vector<char> state(static_cast<size_t>(k.n) + 1, kNew);
  StringArray cycles;
  std::vector<std::pair<int, int>> path;  // record, next parent side (0, 1, 2 = done)
  for (int start = 1; start <= k.n; ++start) {
    if (state[static_cast<size_t>(start)] != kNew) continue;
    path.push_back({start, 0});
    state[static_cast<size_t>(start)] = kOnPath;
    while (!path.empty()) {
      auto& [r, side] = path.back();
      if (side == 2) {
        state[static_cast<size_t>(r)] = kDone;
        path.pop_back();
        continue;
      }
      const int p = side++ == 0 ? k.parent1[r] : k.parent2[r];
      if (!p || state[static_cast<size_t>(p)] == kDone) continue;
      if (state[static_cast<size_t>(p)] == kOnPath) {
        std::string text = "record " + IntToStr(p);
        bool on = false;
        for (const auto& step : path) {
          on = on || step.first == p;
          if (on && step.first != p) text += " -> " + IntToStr(step.first);
        }
        cycles.push_back(text + " -> " + IntToStr(p));
        continue;
      }
      state[static_cast<size_t>(p)] = kOnPath;
      path.push_back({p, 0});
    }
  }
  Flush(out, "Reference pedigree cycles, an individual its own ancestor (offspring -> parent)", cycles,
        "; correct the \"Pedigree\" columns");
}

// The offspring-parent pairs of known ages that the window admits beside
// those the ages allow at all (the parent older); a window that admits under
// a tenth of them is named with the window the data suggest: the range of
// the reference pedigree's age differences, or 1 to the span of the ages.
void CheckAgeWindow(const Columns& k, const PedigreeCheckSettings& s, StringArray& out) {
  if (!IsRealText(s.ageDifferenceMin) || !IsRealText(s.ageDifferenceMax)) return;
  const double lo = StrToFloat(s.ageDifferenceMin), hi = StrToFloat(s.ageDifferenceMax);
  std::map<int32_t, long long> byAge;
  for (int r = 1; r <= k.n; ++r)
    if (k.ages[r] >= 0) ++byAge[k.ages[r]];
  if (byAge.size() < 2 || byAge.size() > kMostDistinctAges) return;
  long long allowed = 0, admitted = 0;
  for (auto a = byAge.begin(); a != byAge.end(); ++a)
    for (auto b = std::next(a); b != byAge.end(); ++b) {
      const long long pairs = a->second * b->second;
      allowed += pairs;
      const double difference = static_cast<double>(b->first) - a->first;
      if (lo <= difference && difference <= hi) admitted += pairs;
    }
  if (allowed < kFewestPairs || admitted * kWindowShare >= allowed) return;
  int32_t from = INT32_MAX, to = 0;
  for (int r = 1; r <= k.n; ++r)
    for (const int p : {k.parent1[r], k.parent2[r]})
      if (p && k.ages[r] >= 0 && k.ages[p] > k.ages[r]) {
        from = std::min(from, k.ages[p] - k.ages[r]);
        to = std::max(to, k.ages[p] - k.ages[r]);
      }
  const bool fromPedigree = to > 0;
  if (!fromPedigree) from = 1, to = byAge.rbegin()->first - byAge.begin()->first;
  out.push_back("The permissible parent-offspring age difference GE " + Trim(s.ageDifferenceMin) + " LE " +
                Trim(s.ageDifferenceMax) + " admits " + IntToStr(admitted) + " of the " + IntToStr(allowed) +
                " offspring-parent pairs the ages allow (fewer than a tenth); the " +
                (fromPedigree ? "reference pedigree suggests" : "ages suggest") + " GE " + IntToStr(from) + " LE " +
                IntToStr(to) + " (set ageDifferenceMin and ageDifferenceMax)");
}

}  // namespace

StringArray CheckPedigreeAndAges(const TextGrid& data, const DataLayout& layout, const PedigreeCheckSettings& s) {
  StringArray out;
  int32_t n = 0;
  if (!TryStrToInt(Trim(layout.recordCount), n) || n < 1 || n >= data.RowCount()) return out;
  const Columns k = ReadColumns(data, layout, n);
  if (s.useSexData) CheckParentSexes(k, layout, out);
  CheckCycles(k, out);
  CheckAgeWindow(k, s, out);
  return out;
}

}  // namespace tav
