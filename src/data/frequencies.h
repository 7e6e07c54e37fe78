// The allele frequency table: its file, labels and conversion into per-locus
// arrays; synthetic frequencies; the genotype simulation.
#pragma once

#include <string>
#include <vector>

#include "core/arrays.h"
#include "core/generator.h"
#include "core/records.h"
#include "data/data.h"

namespace tav {

// ---- the allele frequency table ---------------------------------------------
// Resets the grid to 2 rows and 2 columns with its data cell emptied; the
// surviving header and label cells keep their texts, removed ones come back
// empty when the grid grows again.
void ResetFrequencyTable(TextGrid& grid);

// Resets the grid, then fills it from the lines of a frequency file: each line
// trimmed of codes 0..32, empty results skipped, token k (frequency tokenizer:
// the hyphen separates) of record r into cell (k, r). Row count: records + 1;
// column count: one above the widest record, one more for a record whose last
// token is followed by two or more separators, at least 2. Returns the counts
// of data rows and data columns (row count - 1, column count - 1).
DataTableCounts FillFrequencyTable(TextGrid& grid, const std::vector<std::string>& lines);

// Empties the label cells of rows 1..recordCount, numbers the header cells
// 1..columnCount and writes the row labels of the selected format. Throws
// EConvertError when a count is not an integer.
void RelabelFrequencyTable(TextGrid& grid, const FrequencyLayout& layout);

// Converts the frequency grid into per-locus frequencies and labels by the
// selected format (element 0 of every array unused). Leaves both untouched when
// no format is selected. Throws EInvalidInt with the table's messages and
// EConvertError for a cell that does not convert.
void ReadFrequencyTable(const TextGrid& grid, const FrequencyLayout& layout, RealMatrix& frequencies,
                        IntegerMatrix& labels);

// ---- synthetic frequencies --------------------------------------------------
// One row of K synthetic frequencies (uniform or 1/a weights), rounded half to
// even at four decimals, the rounding remainder added to the first allele.
RealArray SyntheticFrequencies(int alleles, SyntheticDistribution distribution);

// Checks layout.syntheticLoci and syntheticAlleles (EInvalidInt, nothing changed),
// then fills L rows of K equal frequencies in the general format, selects
// NoLabels, sets the counts and relabels the grid.
void AddSyntheticFrequencies(TextGrid& grid, FrequencyLayout& layout);

// ---- genotype simulation ----------------------------------------------------
// An index 1..K drawn with probability proportional to the weights (one draw),
// or 0 without a draw when there are no weights.
int SampleByWeight(const RealArray& weights, UniformGenerator& generator);

// Refuses (EInvalidInt, naming the record) a pedigree with a parent number
// outside 0..n or an individual that is its own ancestor; otherwise returns the
// individuals in the order the gene-dropping passes assign them. No draw.
IntegerArray GeneDroppingOrder(const PedigreeType& pedigree);

// Refuses (EInvalidInt) a simulation without a selected frequency format, a
// table without loci or a locus without alleles.
void CheckSimulationFrequencies(FrequencyTableFormat format, const RealMatrix& frequencies,
                                const IntegerMatrix& labels);

// Gene dropping: founders' alleles drawn from the frequencies, each offspring's
// first (second) allele copied from parent1 (parent2) by one draw. Locus after
// locus, individuals in GeneDroppingOrder; genotypes hold allele labels. The
// frequencies (CheckSimulationFrequencies without the format) and the
// pedigree (GeneDroppingOrder) are checked before any draw.
void SimulateGenotypes(const PedigreeType& pedigree, const RealMatrix& frequencies, const IntegerMatrix& labels,
                       dna_type& genotypes, UniformGenerator& generator);

// One entry per error event: individual, locus, alleles before, alleles after,
// kind (1 dropout, 2 miscall, 3 missing value) in elements 1..7.
using SimulatedErrorList = IntegerMatrix;
enum SimulatedErrorKind { kDropoutError = 1, kMiscallError = 2, kMissingValueError = 3 };

// Reads the three rates (EConvertError), checks them and the missing code box
// (EInvalidInt, before any draw), then for every individual and locus draws a
// dropout, a miscall and a missing value in this order, changing the genotypes
// in place and listing every change.
void SimulateGenotypingErrors(const RealMatrix& frequencies, const IntegerMatrix& labels, dna_type& genotypes,
                              SimulatedErrorList& errors, const SimulationSettings& settings, const DataLayout& layout,
                              UniformGenerator& generator);

// The memo lines of an error list: the heading, one line per event and the
// totals by kind; nothing for an empty list.
StringArray SimulatedErrorSummary(const SimulatedErrorList& errors);

// The first genotype column: one above the highest column of the ticked
// pedigree (both parents), age, sex, output flag and group fields, or 1.
// Throws EConvertError for a ticked field that is not an integer.
int FirstSimulatedGenotypeColumn(const DataLayout& layout);

// Writes the genotypes into the columns from FirstSimulatedGenotypeColumn on,
// cuts the grid after them and updates the genotype fields, the column count
// and the "Genetic Data" box of the layout.
void WriteSimulatedGenotypes(TextGrid& grid, DataLayout& layout, const dna_type& genotypes);

}  // namespace tav
