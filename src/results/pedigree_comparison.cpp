// The assigned pedigree against one the user knows: each known parent slot of
// each individual confirmed, contradicted, newly filled, left unassigned or
// naming a parent outside the sample.
#include <algorithm>
#include <map>

#include "results/results.h"

namespace tav {

namespace {

constexpr int kListed = 5;  // names an error message lists

// Throws when following dams and sires from some individual comes back to it.
void CheckNoCycle(const std::vector<KnownParents>& known) {
  // Holds one entry per ID, so a repeated ID would hide its earlier line; ComparePedigree rejects
  // repeats before it calls this.
  std::map<std::string, const KnownParents*> byId;
  for (const KnownParents& k : known) byId[k.id] = &k;
  std::map<std::string, int> state;  // 1 on the path, 2 done
  for (const KnownParents& start : known) {
    // Everything above a finished individual has been searched already, so each one is expanded
    // only once.
    if (state[start.id] == 2) continue;
    // Depth-first with an explicit stack: (id, next parent to visit).
    std::vector<std::pair<std::string, int>> stack{{start.id, 0}};
    state[start.id] = 1;
    while (!stack.empty()) {
      // Both names refer into the top of the stack. The emplace_back below can move the stack's
      // memory, so next is advanced before it and neither name is used after it.
      auto& [id, next] = stack.back();
      const auto it = byId.find(id);
      // next chooses the parent: 0 the dam, 1 the sire, 2 nothing left. The name is copied, so it
      // outlives a change of the stack.
      const std::string parent = it == byId.end() || next > 1 ? std::string()
                                                              : (next == 0 ? it->second->dam : it->second->sire);
      // A parent without a line of its own has no known ancestors and is finished at once.
      if (it == byId.end() || next > 1) {
        state[id] = 2;
        stack.pop_back();
        continue;
      }
      ++next;
      if (parent.empty()) continue;
      // A parent still on the path closes a cycle: if A has dam B and B has dam A, the search from
      // A reaches B and then meets A again. A parent in state 2 is merely shared by two lines of
      // descent, as with inbreeding, and is passed over.
      if (state[parent] == 1)
        throw EInvalidInt("The known pedigree has a cycle: " + parent + " is its own ancestor (line " +
                          IntToStr(byId.count(parent) ? byId[parent]->line : 0) + ")");
      if (state[parent] == 0) {
        state[parent] = 1;
        stack.emplace_back(parent, 0);
      }
    }
  }
}

}  // namespace

const char* ParentStatusName(ParentStatus status) {
  switch (status) {
    case ParentStatus::Confirmed: return "confirmed";
    case ParentStatus::Contradicted: return "contradicted";
    case ParentStatus::New: return "new";
    case ParentStatus::NotAssigned: return "not assigned";
    case ParentStatus::NotSampled: return "not sampled";
    case ParentStatus::Neither: return "neither";
  }
  return "";
}

// Checks the known pedigree first, then works through each individual in two steps: assigned
// parents are laid into dam and sire slots, and each slot gets its status. Individuals the known
// pedigree leaves out still get a row, with both known slots empty.
PedigreeComparison ComparePedigree(const ResultTable& table, const std::vector<KnownParents>& known,
                                   const IntegerArray& sexes) {
  const int n = static_cast<int>(table.rows.size()) - 1;
  std::map<std::string, int32_t> record;
  // emplace keeps the first record when two share a name.
  for (int i = 1; i <= n; ++i) record.emplace(table.names[static_cast<size_t>(i)], i);
  std::vector<std::string> absent;
  std::map<std::string, int> seen;
  for (const KnownParents& k : known) {
    // Only the individuals themselves must be in the data. A dam or sire from outside is allowed
    // and leads to NotSampled or Contradicted below. Absent names are collected for one message,
    // while a repeated name stops the comparison at once.
    if (!record.count(k.id)) absent.push_back(k.id);
    if (++seen[k.id] == 2)
      throw EInvalidInt("The known pedigree names " + k.id + " twice (line " + IntToStr(k.line) + ")");
  }
  if (!absent.empty()) {
    std::string list;
    for (size_t k = 0; k < absent.size() && k < kListed; ++k) list += (k ? ", " : "") + absent[k];
    throw EInvalidInt("The known pedigree names " + IntToStr(static_cast<long long>(absent.size())) +
                      (absent.size() == 1 ? " individual" : " individuals") + " that are not in the data: " + list +
                      (absent.size() > kListed ? ", ..." : ""));
  }
  CheckNoCycle(known);
  PedigreeComparison c;
  c.rows.resize(static_cast<size_t>(n) + 1);
  for (const KnownParents& k : known) {
    // The lookup finds a record, since an absent name has thrown above.
    ComparisonRow& row = c.rows[static_cast<size_t>(record[k.id])];
    row.knownDam = k.dam;
    row.knownSire = k.sire;
  }
  // 0 stands for a name outside the sample, as it does for an empty parent slot.
  auto recordOf = [&record](const std::string& name) {
    const auto it = record.find(name);
    return it == record.end() ? 0 : it->second;
  };
  auto sexOf = [&sexes](int32_t i) { return i > 0 && i < static_cast<int>(sexes.size()) ? sexes[i] : 0; };
  for (int i = 1; i <= n; ++i) {
    ComparisonRow& row = c.rows[static_cast<size_t>(i)];
    row.record = i;
    const ParentPair a = table.rows[static_cast<size_t>(i)].assigned;
    // The assigned parents not yet placed in a slot, at most two.
    std::vector<int32_t> free;
    for (const int32_t p : {a.parent1, a.parent2})
      if (p > 0) free.push_back(p);
    const std::string* knownSlot[2] = {&row.knownDam, &row.knownSire};
    int32_t* assignedSlot[2] = {&row.assignedDam, &row.assignedSire};
    // A known parent among the assigned ones confirms its slot, whatever slot the job gave it.
    for (int s = 0; s < 2; ++s) {
      // An unsampled known parent gives 0, which cannot match because free holds only positive
      // records.
      const int32_t k = knownSlot[s]->empty() ? 0 : recordOf(*knownSlot[s]);
      const auto it = std::find(free.begin(), free.end(), k);
      if (k > 0 && it != free.end()) {
        *assignedSlot[s] = k;
        // Removed so that the second step does not place the same parent again.
        free.erase(it);
      }
    }
    // The others go to the slot of their sex when it is open, else the first open one.
    for (const int32_t p : free) {
      // Sex 1 belongs in the dam slot (0) and sex 2 in the sire slot (1). With known dam 7 and
      // assigned parents 3 and 7, slot 0 already holds 7, so 3 becomes the sire even if its sex is
      // 1.
      const int own = sexOf(p) == 1 ? 0 : sexOf(p) == 2 ? 1 : -1;
      int s = own >= 0 && *assignedSlot[own] == 0 ? own : (*assignedSlot[0] == 0 ? 0 : 1);
      if (*assignedSlot[s] != 0) s = 1 - s;
      *assignedSlot[s] = p;
    }
    ParentStatus* status[2] = {&row.damStatus, &row.sireStatus};
    // Each slot adds to exactly one count, so one comparison adds 2n in total.
    for (int s = 0; s < 2; ++s) {
      const bool knownGiven = !knownSlot[s]->empty();
      const int32_t k = knownGiven ? recordOf(*knownSlot[s]) : 0;
      const int32_t got = *assignedSlot[s];
      ParentStatus st;
      if (!knownGiven) st = got ? ParentStatus::New : ParentStatus::Neither;
      else if (got && got == k) st = ParentStatus::Confirmed;
      else if (got) st = ParentStatus::Contradicted;
      else st = k ? ParentStatus::NotAssigned : ParentStatus::NotSampled;
      *status[s] = st;
      ++c.counts[static_cast<int>(st)];
    }
  }
  return c;
}

std::string ComparisonFileName(const std::string& jobName) { return jobName + "_comparison.csv"; }

StringArray ComparisonTableRow(const PedigreeComparison& c, const ResultTable& table, size_t i) {
  // Turns a record number back into its name, empty for 0.
  auto name = [&table](int32_t k) { return k > 0 ? table.names[static_cast<size_t>(k)] : std::string(); };
  const ComparisonRow& r = c.rows[i];
  return {name(r.record), r.knownDam,           name(r.assignedDam),           ParentStatusName(r.damStatus),
          r.knownSire,    name(r.assignedSire), ParentStatusName(r.sireStatus)};
}

void WriteComparisonTable(const PedigreeComparison& c, const ResultTable& table, const std::string& path) {
  std::string out =
      CsvLine({"individual", "known_dam", "assigned_dam", "dam_status", "known_sire", "assigned_sire", "sire_status"}) +
      "\r\n";
  // Starts at 1 because row 0 belongs to no individual.
  for (size_t i = 1; i < c.rows.size(); ++i) out += CsvLine(ComparisonTableRow(c, table, i)) + "\r\n";
  WriteFileAtomically(path, out);
}

}  // namespace tav
