// Dropout and miscall rates per locus from the mismatches of confident
// assignments.
//
// An assignment is confident when its pair frequency is at least
// kConfidentFrequency and its LOD at least kConfidentLod. At each locus where
// the individual and its assigned parents are typed, the comparison holds g
// genotypes (2 for a parent-offspring pair, 3 for a trio) and shows a mismatch
// when the parents cannot give the individual its genotype. A mismatch where
// the individual (or a single parent) is homozygous counts as a dropout (a
// dropout makes a heterozygote look homozygous), any other as a miscall.
//
// Why the divisions: the job's miscall rate is per allele (two a genotype,
// as the suggested tolerance counts them) and its dropout rate per
// heterozygous genotype. A comparison of g genotypes carries about 2 g m
// miscalls and h g d dropouts (h the heterozygous share of the locus), of
// which about half show as a mismatch (the lost or changed allele is the
// transmitted one about half the time, and another allele rarely stands in
// for it):
//   miscall = miscalls / (0.5 x 2 G),  dropout = dropouts / (0.5 h G),
// G the genotypes compared (the sum of g). Confident assignments are those
// that fit well, so the rates lean low; they are estimates to start from.
#include <algorithm>

#include "results/results.h"

namespace tav {

namespace {

constexpr double kRevealed = 0.5;

bool Typed(const IntegerArray& row, int l, int32_t missing, bool useMissing) {
  const int32_t a = row[static_cast<size_t>(2 * l - 1)], b = row[static_cast<size_t>(2 * l)];
  return !(useMissing && (a == missing || b == missing));
}

bool Has(const IntegerArray& row, int l, int32_t x) {
  return row[static_cast<size_t>(2 * l - 1)] == x || row[static_cast<size_t>(2 * l)] == x;
}

bool Homozygous(const IntegerArray& row, int l) {
  return row[static_cast<size_t>(2 * l - 1)] == row[static_cast<size_t>(2 * l)];
}

// The parents cannot give o its genotype at locus l.
bool Mismatch(const IntegerArray& o, const IntegerArray* p, const IntegerArray* q, int l) {
  const int32_t a = o[static_cast<size_t>(2 * l - 1)], b = o[static_cast<size_t>(2 * l)];
  if (!q) return !Has(*p, l, a) && !Has(*p, l, b);
  return !((Has(*p, l, a) && Has(*q, l, b)) || (Has(*p, l, b) && Has(*q, l, a)));
}

double Rate(int64_t events, double over) { return over > 0 ? static_cast<double>(events) / over : 0; }

}  // namespace

ErrorRateTable EstimateErrorRates(const ResultTable& table, const dna_type& raw, int32_t missingCode,
                                  bool useMissingCode) {
  ErrorRateTable t;
  const int n = std::min(static_cast<int>(table.rows.size()) - 1, raw.individuals);
  t.loci.assign(static_cast<size_t>(raw.loci) + 1, LocusErrorRates{});
  std::vector<int64_t> typed(static_cast<size_t>(raw.loci) + 1, 0), heterozygous(typed);
  for (int i = 1; i <= raw.individuals; ++i)
    for (int l = 1; l <= raw.loci; ++l) {
      const IntegerArray& row = raw.genotypes[static_cast<size_t>(i)];
      if (!Typed(row, l, missingCode, useMissingCode)) continue;
      ++typed[static_cast<size_t>(l)];
      heterozygous[static_cast<size_t>(l)] += !Homozygous(row, l);
    }
  for (int i = 1; i <= n; ++i) {
    const IndividualResult& r = table.rows[static_cast<size_t>(i)];
    const int32_t p1 = r.assigned.parent1, p2 = r.assigned.parent2;
    if ((p1 <= 0 && p2 <= 0) || r.pairFrequency < kConfidentFrequency || !r.hasLod || r.lod < kConfidentLod) continue;
    ++t.confident;
    const IntegerArray& o = raw.genotypes[static_cast<size_t>(i)];
    const IntegerArray* p = &raw.genotypes[static_cast<size_t>(p1 > 0 ? p1 : p2)];
    const IntegerArray* q = p1 > 0 && p2 > 0 ? &raw.genotypes[static_cast<size_t>(p2)] : nullptr;
    for (int l = 1; l <= raw.loci; ++l) {
      if (!Typed(o, l, missingCode, useMissingCode) || !Typed(*p, l, missingCode, useMissingCode) ||
          (q && !Typed(*q, l, missingCode, useMissingCode)))
        continue;
      LocusErrorRates& e = t.loci[static_cast<size_t>(l)];
      (q ? e.trios : e.pairs) += 1;
      if (!Mismatch(o, p, q, l)) continue;
      if (Homozygous(o, l) || (!q && Homozygous(*p, l))) ++e.dropouts;
      else ++e.miscalls;
    }
  }
  int64_t dropouts = 0, miscalls = 0;
  double genotypes = 0, heterozygousGenotypes = 0;
  for (int l = 1; l <= raw.loci; ++l) {
    LocusErrorRates& e = t.loci[static_cast<size_t>(l)];
    const double g = 2.0 * static_cast<double>(e.pairs) + 3.0 * static_cast<double>(e.trios);
    const double h = typed[static_cast<size_t>(l)] ? static_cast<double>(heterozygous[static_cast<size_t>(l)]) /
                                                         static_cast<double>(typed[static_cast<size_t>(l)])
                                                   : 0;
    e.dropoutRate = Rate(e.dropouts, kRevealed * h * g);
    e.miscallRate = Rate(e.miscalls, kRevealed * 2 * g);
    dropouts += e.dropouts;
    miscalls += e.miscalls;
    genotypes += g;
    heterozygousGenotypes += h * g;
  }
  t.dropoutRate = Rate(dropouts, kRevealed * heterozygousGenotypes);
  t.miscallRate = Rate(miscalls, kRevealed * 2 * genotypes);
  return t;
}

std::vector<std::string> ErrorRateTableLines(const ErrorRateTable& t, const StringArray& locusNames) {
  std::vector<std::string> lines = {
      "locus,pair_comparisons,trio_comparisons,dropout_mismatches,miscall_mismatches,dropout_rate,miscall_rate"};
  int64_t pairs = 0, trios = 0, dropouts = 0, miscalls = 0;
  for (size_t l = 1; l < t.loci.size(); ++l) {
    const LocusErrorRates& e = t.loci[l];
    const std::string name = l < locusNames.size() && !locusNames[l].empty() ? locusNames[l] : "L" + IntToStr(l);
    lines.push_back(CsvLine({name, IntToStr(e.pairs), IntToStr(e.trios), IntToStr(e.dropouts), IntToStr(e.miscalls),
                             FloatToStr(e.dropoutRate), FloatToStr(e.miscallRate)}));
    pairs += e.pairs, trios += e.trios, dropouts += e.dropouts, miscalls += e.miscalls;
  }
  lines.push_back(CsvLine({"all", IntToStr(pairs), IntToStr(trios), IntToStr(dropouts), IntToStr(miscalls),
                           FloatToStr(t.dropoutRate), FloatToStr(t.miscallRate)}));
  return lines;
}

}  // namespace tav
