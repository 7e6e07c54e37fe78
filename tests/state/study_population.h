// A small population for simulation studies: three cohorts of 16 (ages 3, 2,
// 1), founders first, each later individual with a father and a mother from
// the cohort before; synthetic frequencies at four loci of four alleles and
// genotypes dropped through the pedigree. A two-year window leaves the job
// unsure of many parents.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "state/state.h"

namespace tav::testing {

using SettingValues = std::vector<std::pair<std::string, std::string>>;

// Fills state's table, sets its columns and job, then extra (before the
// genotypes are simulated), and simulates the genotypes.
inline void PrepareStudyPopulation(AppState& state, const SettingValues& extra = {}) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 48; ++i) {
    const int cohort = (i - 1) / 16;
    const int first = (cohort - 1) * 16;  // first record of the cohort before
    const int father = cohort ? first + 1 + 2 * ((i * 7) % 8) : 0;
    const int mother = cohort ? first + 2 + 2 * ((i * 5) % 8) : 0;
    lines.push_back(IntToStr(100 + i) + " " + IntToStr(father) + " " + IntToStr(mother) + " " + IntToStr(3 - cohort) +
                    " " + (i % 2 ? "m" : "f"));
  }
  const DataTableCounts counts = FillDataTable(state.data, lines);
  state.layout.recordCount = IntToStr(counts.records);
  state.layout.columnCount = IntToStr(counts.columns);
  SettingValues settings = {{"useId", "true"},        {"idColumn", "1"},
                            {"usePedigree", "true"},  {"pedigreeColumn", "2"},
                            {"useAge", "true"},       {"ageColumn", "4"},
                            {"useSex", "true"},       {"sexColumn", "5"},
                            {"useSexData", "true"},   {"posteriorSampleSize", "50"},
                            {"syntheticLoci", "4"},   {"syntheticAlleles", "4"},
                            {"ageDifferenceMax", "2"}};
  settings.insert(settings.end(), extra.begin(), extra.end());
  for (const auto& [key, value] : settings) SetSetting(state, *FindSetting(key), value);
  AddSyntheticFrequencies(state);
  SimulateGeneticData(state);
}

}  // namespace tav::testing
