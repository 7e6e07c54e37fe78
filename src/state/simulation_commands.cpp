#include "data/frequencies.h"
#include "inputs/inputs.h"
#include "state/state.h"

namespace tav {

// Everything that can refuse the simulation is read and checked before the
// first draw; only the error rates are checked after the genotypes were drawn.
void SimulateGeneticData(AppState& state) {
  ApplySeed(state);
  RealMatrix frequencies;
  IntegerMatrix labels;
  ReadFrequencyTable(state.frequencies, state.frequencyLayout, frequencies, labels);
  CheckSimulationFrequencies(state.frequencyLayout.format, frequencies, labels);
  const PedigreeType pedigree = ReadPedigreeColumns(state.data, state.layout);

  dna_type genotypes;
  SimulateGenotypes(pedigree, frequencies, labels, genotypes, state.generator);
  if (state.simulation.simulateErrors) {
    SimulatedErrorList errors;
    SimulateGenotypingErrors(frequencies, labels, genotypes, errors, state.simulation, state.layout, state.generator);
    for (auto& line : SimulatedErrorSummary(errors)) state.memo.Append(std::move(line));
  }
  // Simulated genotypes are text cells: a panel's store gives way to them.
  state.panel.reset();
  WriteSimulatedGenotypes(state.data, state.layout, genotypes);
  state.seedPending = false;  // a failed simulation starts from the seed again
}

}  // namespace tav
