/*
 * Puts random dropouts, miscalls and missing values into simulated genotypes, lists each change,
 * words that list as a summary and writes the genotypes into the data table. For each individual
 * and locus the three kinds are tried in that order, each acting on what the one before it left.
 * The list holds plain integer rows whose positions are shared between the code that records
 * events and the summary. Writing to the table places the genotypes behind the ticked columns and
 * brings the layout in line with the grid.
 */
#include "core/errors.h"
#include "core/text.h"
#include "data/frequencies.h"

namespace tav {

namespace {

// Chances per individual and locus; after CheckedRates each is at least 0 and below 1, and at
// least one is positive.
struct ErrorRates {
  double dropout = 0;
  double miscall = 0;
  double missing = 0;
};

// All three conversions come before any test.
ErrorRates CheckedRates(const SimulationSettings& settings, const DataLayout& layout) {
  ErrorRates r;
  r.dropout = StrToFloat(settings.simulatedDropoutRate);
  r.miscall = StrToFloat(settings.simulatedMiscallRate);
  r.missing = StrToFloat(settings.simulatedMissingRate);
  if (r.dropout < 0 || r.dropout >= 1) throw EInvalidInt("Dropout rate should be in interval [0,1).");
  if (r.miscall < 0 || r.miscall >= 1) throw EInvalidInt("Miscall rate should be in interval [0,1).");
  if (r.missing < 0 || r.missing >= 1) throw EInvalidInt("Missing value rate should be in interval [0,1).");
  if (r.dropout == 0 && r.miscall == 0 && r.missing == 0) throw EInvalidInt("At least one rate should be positive.");
  // A missing value is written as the missing allele code, so the rate needs that code in use.
  if (r.missing > 0 && !layout.useMissingAlleleCode) throw EInvalidInt("Missing code box not checked");
  return r;
}

// The genotype of one individual at one locus and the list its events go to.
class LocusErrors {
 public:
  // Binds references to the two cells, so changes go straight into the genotype table. The object
  // must not outlive the table's rows or a resize of them.
  LocusErrors(dna_table& g, int individual, int locus, SimulatedErrorList& errors)
      : first_(g[individual][2 * locus - 1]),
        second_(g[individual][2 * locus]),
        individual_(individual),
        locus_(locus),
        errors_(errors) {}

  // s = 0 names the second allele, s = 1 the first.
  int32_t& Named(int s) { return s == 0 ? second_ : first_; }
  int32_t First() const { return first_; }
  int32_t Second() const { return second_; }

  // Sets the named allele and lists the event.
  void Change(int s, int32_t allele, int kind) {
    // Copied before the assignment, because the members are references and would show the new
    // allele afterwards.
    const int32_t before1 = first_, before2 = second_;
    Named(s) = allele;
    // Index 0 is filler. For individual 4 at locus 2, a dropout turning 120, 122 into 120, 120 is
    // stored as 0, 4, 2, 120, 122, 120, 120 and the kind.
    IntegerArray entry = {0, individual_, locus_, before1, before2, first_, second_, kind};
    Append(errors_, entry);
  }

 private:
  int32_t& first_;
  int32_t& second_;
  int individual_, locus_;
  SimulatedErrorList& errors_;
};

int DrawSide(UniformGenerator& generator) { return generator.Draw() < 0.5 ? 0 : 1; }

// A dropout leaves the other allele twice; a homozygote stays as it is.
void Dropout(LocusErrors& e, UniformGenerator& generator) {
  // Drawn before the homozygote test, so a homozygote uses up as many random numbers as a
  // heterozygote.
  const int s = DrawSide(generator);
  if (e.First() == e.Second()) return;
  if (s == 0) e.Change(0, e.First(), kDropoutError);
  else e.Change(1, e.Second(), kDropoutError);
}

// A miscall replaces the named allele by one of the locus' alleles, chosen with
// equal chances whatever the frequencies.
void Miscall(LocusErrors& e, const IntegerArray& locusLabels, UniformGenerator& generator) {
  const int s = DrawSide(generator);
  // With 4 labels a draw of 0.7 gives 2.8, cut to 2, plus 1 is label 3. The index stays in range
  // as long as draws are below 1.
  const int a = static_cast<int>(generator.Draw() * Count(locusLabels)) + 1;
  // Picking the allele already there changes nothing and is not listed, so the listed miscalls can
  // be fewer than the rate suggests.
  if (e.Named(s) != locusLabels[a]) e.Change(s, locusLabels[a], kMiscallError);
}

const char* KindText(int kind) {
  switch (kind) {
    case kDropoutError: return " (dropout)";
    case kMiscallError: return " (miscall)";
    default: return " (missing value)";
  }
}

}  // namespace

void SimulateGenotypingErrors(const RealMatrix& /*frequencies*/, const IntegerMatrix& labels, dna_type& genotypes,
                              SimulatedErrorList& errors, const SimulationSettings& settings, const DataLayout& layout,
                              UniformGenerator& generator) {
  // Tested first, so a refused setting leaves both the genotypes and the old error list as they
  // were.
  const ErrorRates rates = CheckedRates(settings, layout);
  const int32_t missingCode = StrToInt(layout.missingAlleleCode);
  // Discards earlier events and keeps one placeholder, so that the first event gets index 1.
  errors.assign(1, IntegerArray());
  for (int i = 1; i <= genotypes.individuals; ++i) {
    for (int j = 1; j <= genotypes.loci; ++j) {
      LocusErrors e(genotypes.genotypes, i, j, errors);
      // The three deciding draws are made whatever the rates are. One genotype can collect several
      // events, and then the alleles before an event are those left by the previous one.
      if (generator.Draw() < rates.dropout) Dropout(e, generator);
      if (generator.Draw() < rates.miscall) Miscall(e, labels[j], generator);
      // Only one of the two alleles becomes the missing code; the other stays.
      if (generator.Draw() < rates.missing) e.Change(DrawSide(generator), missingCode, kMissingValueError);
    }
  }
}

StringArray SimulatedErrorSummary(const SimulatedErrorList& errors) {
  StringArray lines;
  // Without events there is no heading either, so the caller gets an empty array.
  if (Count(errors) == 0) return lines;
  lines.push_back("Simulated error summary:");
  // Indexed by the kind of event, so the kind constants have to stay below 4.
  int counts[4] = {0, 0, 0, 0};
  for (int k = 1; k <= Count(errors); ++k) {
    const IntegerArray& e = errors[k];
    std::string line = "Ind ";
    line.append(IntToStr(e[1])).append(" Locus ").append(IntToStr(e[2]));
    line.append(" GT ").append(IntToStr(e[3])).append("-").append(IntToStr(e[4]));
    line.append(" changed to ").append(IntToStr(e[5])).append("-").append(IntToStr(e[6]));
    lines.push_back(line.append(KindText(e[7])));
    if (e[7] >= kDropoutError && e[7] <= kMissingValueError) ++counts[e[7]];
  }
  if (counts[kDropoutError]) lines.push_back(IntToStr(counts[kDropoutError]) + " drouput(s) in total.");
  if (counts[kMiscallError]) lines.push_back(IntToStr(counts[kMiscallError]) + " miscall(s) in total.");
  if (counts[kMissingValueError]) lines.push_back(IntToStr(counts[kMissingValueError]) + " missing value(s) in total.");
  return lines;
}

// Finds the column just behind the rightmost ticked field. With the pedigree at 3, which also
// takes column 4, the start is 5; a group column at 7 moves it to 8.
int FirstSimulatedGenotypeColumn(const DataLayout& layout) {
  // In 64 bits: a column field near the 32-bit limit must not overflow.
  long long first = 1;
  if (layout.usePedigree) {
    const long long c = StrToInt(layout.pedigreeColumn);
    if (c + 1 >= first) first = c + 2;
  }
  const std::pair<bool, const std::string*> fields[] = {{layout.useAge, &layout.ageColumn},
                                                        {layout.useSex, &layout.sexColumn},
                                                        {layout.useOutputFlag, &layout.outputFlagColumn},
                                                        {layout.useGroup, &layout.groupColumn}};
  for (const auto& [ticked, text] : fields) {
    if (!ticked) continue;
    const long long c = StrToInt(*text);
    if (c >= first) first = c + 1;
  }
  // Tested while still in 64 bits, so the cast below cannot cut the number.
  if (first > TextGrid::kMaxColumns)
    throw EInvalidInt("The genotype columns would start at column " + IntToStr(first) +
                      ", beyond the largest table of " + IntToStr(TextGrid::kMaxColumns) + " columns.");
  return static_cast<int>(first);
}

void WriteSimulatedGenotypes(TextGrid& grid, DataLayout& layout, const dna_type& genotypes) {
  const int first = FirstSimulatedGenotypeColumn(layout);
  // Starting at column 5, 3 loci end at 5 + 6 - 1 = 10, and the grid needs 11 columns because
  // column 0 holds captions.
  const long long last = first + 2LL * genotypes.loci - 1;
  TextGrid::CheckSize(last + 1, grid.RowCount());  // refuses a table too large to hold; nothing changed yet
  grid.SetColCount(static_cast<int>(last) + 1);
  layout.firstGenotypeColumn = IntToStr(first);
  layout.lastGenotypeColumn = IntToStr(last);
  layout.columnCount = IntToStr(last);
  layout.useGenotypes = true;
  // Individual i goes to row i. No rows are added here, and SetCell ignores those the grid lacks.
  for (int i = 1; i <= genotypes.individuals; ++i) {
    const IntegerArray& row = genotypes.genotypes[static_cast<size_t>(i)];
    for (int k = 1; k <= 2 * genotypes.loci; ++k) grid.SetCell(first + k - 1, i, IntToStr(row[k]));
  }
}

}  // namespace tav
