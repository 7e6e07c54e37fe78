// The allele frequency table: its file, labels and conversion into per-locus
// arrays; synthetic frequencies; the genotype simulation.
#pragma once

#include "core/core.h"
#include "data/data.h"

namespace tav {

// Converts the frequency grid into per-locus frequencies and labels by the
// selected format (element 0 of every array unused). Leaves both untouched when
// no format is selected. Throws EInvalidInt with the table's messages and
// EConvertError for a cell that does not convert.
void ReadFrequencyTable(const TextGrid& grid, const FrequencyLayout& layout, RealMatrix& frequencies,
                        IntegerMatrix& labels);

}  // namespace tav
