// Marker statistics per locus from the genotype counts: diversity,
// exclusion and identity probabilities, the Hardy-Weinberg test and the
// null-allele estimate, and the CSV that holds them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "inputs/inputs.h"
#include "results/results.h"

namespace tav {

namespace {

// Stands for a figure that cannot be computed; Figure later turns it into an empty cell.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// a_k = sum of p_i^k for k = 0..6.
std::array<double, 7> PowerSums(const std::vector<double>& p) {
  // With p = {0.5, 0.5} this gives a[2] = 0.5, a[3] = 0.25 and a[4] = 0.125; the worked values in
  // LocusStatistics below use these sums. y starts at 1, so a[0] is the number of alleles.
  std::array<double, 7> a{};
  for (const double x : p) {
    double y = 1;
    for (double& s : a) {
      s += y;
      y *= x;
    }
  }
  return a;
}

// Reduces one locus to its allele frequencies and then to their power sums, from which the
// closed-form probabilities follow without looping over genotypes. Only PIC needs the frequencies
// themselves, and only the test and the observed heterozygosity go back to the counts.
MarkerStatistics LocusStatistics(const LocusGenotypeCounts& c, int locus, std::string name) {
  MarkerStatistics s;
  s.locus = std::move(name);
  s.alleles = static_cast<int32_t>(c.alleles.size());
  s.typed = c.typed;
  s.hardyWeinbergMethod = s.alleles > 2 ? "Monte Carlo" : "exact";
  // Leaves before the divisions by n. The other fields keep their defaults, and
  // ComputeMarkerStatistics and MarkerStatisticsSummary skip such a locus by its typed count.
  if (c.typed == 0) return s;
  const double n = c.typed;
  std::vector<double> p;
  // Each typed individual carries two allele copies, hence 2n as the denominator.
  for (const int64_t copies : c.alleleCounts) p.push_back(static_cast<double>(copies) / (2 * n));
  const std::array<double, 7> a = PowerSums(p);
  // Counted by subtraction: typed individuals less the homozygotes on the diagonal of the genotype
  // table. With 10 typed and homozygote counts 3 and 2, 5 are left and the observed heterozygosity
  // is 0.5.
  int64_t heterozygotes = c.typed;
  for (size_t k = 0; k < c.alleles.size(); ++k) heterozygotes -= c.genotypeCounts[GenotypeIndex(k, k)];
  s.observedHeterozygosity = heterozygotes / n;
  // Nei's (1978) unbiased estimate.
  s.expectedHeterozygosity = c.typed > 1 ? 2 * n / (2 * n - 1) * (1 - a[2]) : kNaN;
  // Botstein et al. (1980).
  double pairs = 0;
  // Takes each unordered pair of alleles once. Two alleles at 0.5 give 2 * 0.0625 = 0.125, so PIC
  // is 1 - 0.5 - 0.125 = 0.375.
  for (size_t i = 0; i < p.size(); ++i)
    for (size_t j = i + 1; j < p.size(); ++j) pairs += 2 * p[i] * p[i] * p[j] * p[j];
  s.pic = 1 - a[2] - pairs;
  // Jamieson and Taylor (1997): one parent with the other unknown, the
  // second parent given the first, and a pair of putative parents.
  s.exclusionFirstParent = 1 - 4 * a[2] + 2 * a[2] * a[2] + 4 * a[3] - 3 * a[4];
  // Two alleles at 0.5 give 0.125 for the first parent, 0.1875 for the second and 0.28125 for the
  // pair. A locus with one allele has every power sum at 1 and the three formulas come to 0, so it
  // adds nothing to the combined exclusion.
  s.exclusionSecondParent = 1 - 2 * a[2] + a[3] + 2 * a[4] - 3 * a[5] - 2 * a[2] * a[2] + 3 * a[2] * a[3];
  s.exclusionParentPair = 1 + 4 * a[4] - 4 * a[5] - 3 * a[6] - 8 * a[2] * a[2] + 8 * a[2] * a[3] + 2 * a[3] * a[3];
  // Identity of two unrelated individuals and of two full sibs (Waits et al. 2001).
  s.identityUnrelated = 2 * a[2] * a[2] - a[4];
  // Two alleles at 0.5 give 0.375 for unrelated individuals and 0.59375 for sibs; a single allele
  // gives 1 for both, whose logarithm is 0.
  s.identitySibs = 0.25 + 0.5 * a[2] + 0.5 * a[2] * a[2] - 0.25 * a[4];
  s.hardyWeinbergP = HardyWeinbergP(c, locus);
  // Brookfield's (1996) first estimator.
  if (!std::isnan(s.expectedHeterozygosity))
    s.nullAlleleFrequency = (s.expectedHeterozygosity - s.observedHeterozygosity) / (1 + s.expectedHeterozygosity);
  return s;
}

// A number in 6 significant digits, empty for NaN.
std::string Figure(double x) {
  if (std::isnan(x)) return "";
  char text[32];
  // The comparison with 0 replaces a negative zero, which would print as "-0".
  std::snprintf(text, sizeof text, "%.6g", x == 0 ? 0.0 : x);
  return text;
}

// 10^x in 6 significant digits, also far below the smallest double.
std::string FigureFromLog10(double x) {
  if (std::isnan(x)) return "";
  // Ordinary doubles keep full precision down to about 1e-308, so above this limit the power can
  // be taken directly.
  if (x > -300) return Figure(std::pow(10.0, x));
  // Splits the logarithm into a whole exponent and a mantissa from 1 up to 10, and prints them
  // side by side. For x = -350.25 the exponent is -351 and the mantissa 10^0.75, giving
  // "5.62341e-351".
  double exponent = std::floor(x);
  double mantissa = std::pow(10.0, x - exponent);
  char text[48];
  std::snprintf(text, sizeof text, "%.5fe%.0f", mantissa, exponent);
  return text;
}

}  // namespace

MarkerTable ComputeMarkerStatistics(const dna_type& genotypes, int32_t missingAlleleCode, const StringArray& locusNames,
                                    int threads) {
  // The counts are indexed by locus number from 1, while table.loci starts at 0; hence the k and k
  // - 1 below.
  const std::vector<LocusGenotypeCounts> counts = CountLocusGenotypes(genotypes, missingAlleleCode, threads);
  MarkerTable table;
  // Sized before the parallel part, so each chunk writes to its own elements and the vector never
  // reallocates under another thread.
  table.loci.resize(static_cast<size_t>(genotypes.loci));
  ParallelChunks(genotypes.loci, threads, [&](int64_t begin, int64_t end) {
    for (int64_t l = begin + 1; l <= end; ++l) {
      const size_t k = static_cast<size_t>(l);
      // A locus without a name of its own goes by its number.
      std::string name = k < locusNames.size() && !locusNames[k].empty() ? locusNames[k] : IntToStr(l);
      table.loci[k - 1] = LocusStatistics(counts[k], static_cast<int>(l), std::move(name));
    }
  });
  // Combined over loci as independent: products of the non-exclusion and
  // identity probabilities, summed in logarithms so long panels do not
  // underflow.
  for (const MarkerStatistics& s : table.loci) {
    // An untyped locus has no probabilities to multiply in; skipping it leaves the products as
    // they are.
    if (s.typed == 0) continue;
    // Two loci that each exclude with 0.125 add log10(0.875) = -0.058 twice, which is a
    // non-exclusion of 0.7656. The sums run in locus order after the parallel part, so the number
    // of threads does not affect their rounding.
    table.log10NonExclusionFirst += std::log10(1 - s.exclusionFirstParent);
    table.log10NonExclusionSecond += std::log10(1 - s.exclusionSecondParent);
    table.log10NonExclusionPair += std::log10(1 - s.exclusionParentPair);
    table.log10IdentityUnrelated += std::log10(s.identityUnrelated);
    table.log10IdentitySibs += std::log10(s.identitySibs);
  }
  return table;
}

// The order is a contract with MarkerStatisticsRows, which fills 14 columns from MarkerStatistics
// and then 8 from the mismatches, and addresses some of them by index in the combined rows. A
// column added or moved here must be moved there too.
StringArray MarkerStatisticsHeader() {
  return {"locus",
          "alleles",
          "typed",
          "observed heterozygosity",
          "expected heterozygosity",
          "PIC",
          "exclusion first parent",
          "exclusion second parent",
          "exclusion parent pair",
          "identity unrelated",
          "identity sibs",
          "HWE p",
          "HWE method",
          "null allele frequency",
          "confident tests",
          "mismatches",
          "parent-offspring mismatches",
          "trio mismatches",
          "mismatch rate",
          "mismatch events",
          "mismatch p",
          "flagged"};
}

// Gives one row per locus and two combined rows, each as wide as the header. mismatches may be
// null, in which case the last eight columns stay empty.
std::vector<StringArray> MarkerStatisticsRows(const MarkerTable& table, const LocusMismatches* mismatches) {
  std::vector<StringArray> rows;
  for (size_t k = 0; k < table.loci.size(); ++k) {
    const MarkerStatistics& s = table.loci[k];
    StringArray row = {s.locus,
                       IntToStr(s.alleles),
                       IntToStr(s.typed),
                       Figure(s.observedHeterozygosity),
                       Figure(s.expectedHeterozygosity),
                       Figure(s.pic),
                       Figure(s.exclusionFirstParent),
                       Figure(s.exclusionSecondParent),
                       Figure(s.exclusionParentPair),
                       Figure(s.identityUnrelated),
                       Figure(s.identitySibs),
                       Figure(s.hardyWeinbergP),
                       s.typed ? s.hardyWeinbergMethod : "",
                       Figure(s.nullAlleleFrequency)};
    // The mismatch arrays keep locus 1 at index 1, so table entry k belongs to element k + 1. A
    // locus beyond their end is treated as having no mismatch data.
    if (mismatches && k + 1 < mismatches->tests.size()) {
      const size_t l = k + 1;
      const int32_t tests = mismatches->tests[l];
      row.push_back(IntToStr(tests));
      row.push_back(IntToStr(mismatches->mismatches[l]));
      row.push_back(IntToStr(mismatches->parentOffspringMismatches[l]));
      row.push_back(IntToStr(mismatches->trioMismatches[l]));
      // Without tests there is no rate, so the cell is empty rather than 0.
      row.push_back(tests ? Figure(static_cast<double>(mismatches->mismatches[l]) / tests) : "");
      row.push_back(IntToStr(mismatches->events[l]));
      row.push_back(Figure(mismatches->pValues[l]));
      row.push_back(mismatches->flagged[l] ? "yes" : "no");
    } else {
      // Pads with empty cells to keep the row as wide as the header.
      row.resize(MarkerStatisticsHeader().size());
    }
    rows.push_back(std::move(row));
  }
  // The combined rows: exclusion over all loci (1 - the product of the
  // non-exclusions), then the non-exclusion itself; identity products in both.
  const auto combined = [&](const std::string& name, bool exclusion) {
    // Starts at full width with empty cells, so columns that have no combined value, such as the
    // Hardy-Weinberg test, stay blank.
    StringArray row(MarkerStatisticsHeader().size());
    row[0] = name;
    const auto cell = [exclusion](double log10NonExclusion) {
      // The exclusion saturates in a strong panel: at a logarithm of -20 it prints as 1, while the
      // other row still shows 1e-20. That is why both rows are written.
      return exclusion ? Figure(1 - std::pow(10.0, log10NonExclusion)) : FigureFromLog10(log10NonExclusion);
    };
    row[6] = cell(table.log10NonExclusionFirst);
    row[7] = cell(table.log10NonExclusionSecond);
    row[8] = cell(table.log10NonExclusionPair);
    row[9] = FigureFromLog10(table.log10IdentityUnrelated);
    row[10] = FigureFromLog10(table.log10IdentitySibs);
    if (mismatches) {
      // These two totals are summed here from the per-locus counts, from locus 1 on; the other
      // totals come ready from mismatches.
      int64_t parentOffspring = 0, trio = 0;
      for (size_t l = 1; l < mismatches->tests.size(); ++l) {
        parentOffspring += mismatches->parentOffspringMismatches[l];
        trio += mismatches->trioMismatches[l];
      }
      // Index of the first mismatch column, so the offsets below follow the header's order.
      const size_t at = kMarkerStatisticColumns;
      row[at + 0] = IntToStr(mismatches->totalTests);
      row[at + 1] = IntToStr(mismatches->totalMismatches);
      row[at + 2] = IntToStr(parentOffspring);
      row[at + 3] = IntToStr(trio);
      row[at + 4] = mismatches->totalTests
                        ? Figure(static_cast<double>(mismatches->totalMismatches) / mismatches->totalTests)
                        : "";
      row[at + 5] = IntToStr(mismatches->totalEvents);
    }
    return row;
  };
  rows.push_back(combined("combined exclusion", true));
  rows.push_back(combined("combined non-exclusion", false));
  return rows;
}

void WriteMarkerStatistics(const MarkerTable& table, const LocusMismatches* mismatches, const std::string& path) {
  std::string content = CsvLine(MarkerStatisticsHeader()) + "\r\n";
  for (const StringArray& row : MarkerStatisticsRows(table, mismatches)) content += CsvLine(row) + "\r\n";
  WriteFileAtomically(path, content);
}

std::string MarkerStatisticsSummary(const MarkerTable& table) {
  double alleles = 0, observed = 0, expected = 0;
  int typedLoci = 0;
  for (const MarkerStatistics& s : table.loci) {
    // A locus with one typed individual has no expected heterozygosity. It is left out of all
    // three means so that they cover the same loci.
    if (s.typed == 0 || std::isnan(s.expectedHeterozygosity)) continue;
    ++typedLoci;
    alleles += s.alleles;
    observed += s.observedHeterozygosity;
    expected += s.expectedHeterozygosity;
  }
  // With no usable locus the mean is NaN and the text shows nothing in its place.
  const auto mean = [typedLoci](double sum) { return Figure(typedLoci ? sum / typedLoci : kNaN); };
  return "Marker statistics: " + IntToStr(static_cast<long long>(table.loci.size())) + " loci, mean alleles " +
         mean(alleles) + ", mean observed heterozygosity " + mean(observed) + ", mean expected heterozygosity " +
         mean(expected) + ", combined non-exclusion of a parent pair " + FigureFromLog10(table.log10NonExclusionPair) +
         ", identity of unrelated individuals " + FigureFromLog10(table.log10IdentityUnrelated);
}

}  // namespace tav
