// The assigned pedigree in other programs' formats. Every writer names
// individuals by ID and refuses, with the ID in its message, a name that the
// format cannot hold.
#include <algorithm>

#include "results/results.h"

namespace tav {

namespace {

bool HasBlank(const std::string& text) {
  // The character is taken as unsigned so that bytes of accented letters, negative as plain char,
  // do not count as blanks. Tabs, line breaks and other control characters do, and so does an
  // empty text.
  return text.empty() || std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' '; });
}

// Called where fields are separated by spaces: an ID such as "A 1" would be read as two fields and
// shift the rest of its line.
void RequireWord(const std::string& format, const std::string& name) {
  if (HasBlank(name))
    throw EInvalidInt("The " + format + " format cannot hold the ID \"" + name + "\": IDs must be one word");
}

const std::string& Name(const PedigreeExport& p, int i) { return p.names[static_cast<size_t>(i)]; }

// none is what the format writes for a missing parent: "0" in plink-fam, nothing in three-column.
std::string ParentName(const PedigreeExport& p, int32_t parent, const char* none) {
  return parent > 0 ? Name(p, parent) : std::string(none);
}

// An individual beyond the end of sexes counts as unknown, so the array may be shorter than the
// pedigree or empty.
int Sex(const PedigreeExport& p, int i) { return i < static_cast<int>(p.sexes.size()) ? p.sexes[i] : 0; }

// An allele as an integer-only format writes it: the label, 0 when missing.
std::string IntegerAllele(const PedigreeExport& p, int i, int column, const std::string& format) {
  // The column counts from 0, two per locus, while the individual counts from 1.
  const std::string& a = p.alleles[static_cast<size_t>(i)][static_cast<size_t>(column)];
  if (a.empty()) return "0";
  if (!IsIntegerText(a))
    throw EInvalidInt("The " + format + " format takes whole-number alleles; " + Name(p, i) + " has \"" + a + "\"");
  return a;
}

void RequireGenotypes(const PedigreeExport& p, const std::string& format) {
  if (p.loci < 1) throw EInvalidInt("The " + format + " format needs genotypes: the data table has none");
}

}  // namespace

// Built on the first call and kept for the whole run, so the returned reference stays valid.
const std::vector<std::string>& PedigreeExportFormats() {
  static const std::vector<std::string> formats{"plink-fam", "three-column", "colony", "franz"};
  return formats;
}

// Copies the names, sexes, ages and assigned parents. It does not fill the loci, locus names or
// alleles, which FranzText and ColonyText need in addition.
PedigreeExport MakePedigreeExport(const ResultTable& table, const IntegerArray& sexes) {
  PedigreeExport p;
  const int n = static_cast<int>(table.rows.size()) - 1;
  p.names = table.names;
  p.sexes = sexes;
  p.ages = table.ages;
  p.parents.assign(static_cast<size_t>(n) + 1, ParentPair{});
  for (int i = 1; i <= n; ++i) {
    // After this step parent1 is written as the dam and parent2 as the sire by each format. If 4
    // is male, the pair (4, 9) becomes (9, 4), and 4 alone moves from the first slot to the
    // second. Parents of unknown sex stay where they are.
    ParentPair a = table.rows[static_cast<size_t>(i)].assigned;
    // Without sex slots a parent of known sex still goes to its own slot.
    if (!table.bySex && (Sex(p, a.parent1) == 2 || Sex(p, a.parent2) == 1)) std::swap(a.parent1, a.parent2);
    p.parents[static_cast<size_t>(i)] = a;
  }
  return p;
}

std::string PlinkFamText(const PedigreeExport& p) {
  // FID IID PAT MAT SEX PHENOTYPE; one family, sex 1 male 2 female 0 unknown,
  // phenotype -9 (missing).
  std::string out;
  for (int i = 1; i < static_cast<int>(p.parents.size()); ++i) {
    RequireWord("plink-fam", Name(p, i));
    const ParentPair& q = p.parents[static_cast<size_t>(i)];
    // The data code females 1 and males 2, the reverse of this format, so the two are exchanged.
    const int sex = Sex(p, i) == 2 ? 1 : Sex(p, i) == 1 ? 2 : 0;
    // The father's column comes first, hence parent2 before parent1.
    out += "1 " + Name(p, i) + " " + ParentName(p, q.parent2, "0") + " " + ParentName(p, q.parent1, "0") + " " +
           IntToStr(sex) + " -9\n";
  }
  return out;
}

std::string ThreeColumnText(const PedigreeExport& p) {
  std::string out = "id,dam,sire\r\n";
  for (int i = 1; i < static_cast<int>(p.parents.size()); ++i) {
    const ParentPair& q = p.parents[static_cast<size_t>(i)];
    // Fields are separated by commas here, so IDs with blanks are not refused as they are in the
    // other writers.
    out += CsvLine({Name(p, i), ParentName(p, q.parent1, ""), ParentName(p, q.parent2, "")}) + "\r\n";
  }
  return out;
}

std::string FranzText(const PedigreeExport& p) {
  RequireGenotypes(p, "franz");
  const int n = static_cast<int>(p.parents.size()) - 1;
  std::string out = "1 " + IntToStr(p.loci) + " / " + "exported pedigree data\n";
  for (int l = 1; l <= p.loci; ++l) {
    // Locus names count from 1; a locus past their end is called L and its number, such as L3. The
    // name must be one word as well.
    const std::string locus = l < static_cast<int>(p.locusNames.size()) ? p.locusNames[l] : "L" + IntToStr(l);
    RequireWord("franz", locus);
    out += locus + "\n";
  }
  out += IntToStr(n) + " all\n";
  for (int i = 1; i <= n; ++i) {
    const std::string& name = Name(p, i);
    RequireWord("franz", name);
    // The check also protects the padding below: 10 - name.size() is unsigned and would wrap round
    // to a huge length for a longer ID.
    if (name.size() > 10) throw EInvalidInt("The franz format holds IDs of at most 10 characters: \"" + name + "\"");
    // -1 stands for an unknown age, also when ages is too short.
    const int age = i < static_cast<int>(p.ages.size()) ? p.ages[i] : -1;
    // Birth years count back from kFranzReferenceYear; "?" is an unknown year.
    std::string line = name + std::string(10 - name.size(), ' ') + " 1 " +
                       (age >= 0 ? IntToStr(kFranzReferenceYear - age) : std::string("?")) + " ? " +
                       (Sex(p, i) == 2   ? "M"
                        : Sex(p, i) == 1 ? "F"
                                         : "?");
    // Locus l has its alleles in columns 2l - 2 and 2l - 1. When either is missing the whole
    // genotype is written as "?/?", so a half-typed locus loses its known allele.
    for (int l = 1; l <= p.loci; ++l) {
      const StringArray& a = p.alleles[static_cast<size_t>(i)];
      const std::string& x = a[static_cast<size_t>(2 * l - 2)];
      const std::string& y = a[static_cast<size_t>(2 * l - 1)];
      line += " " + (x.empty() || y.empty() ? std::string("?/?") : x + "/" + y);
    }
    out += line + "\n";
  }
  return out;
}

// Writes the input as a sequence of values known by their position, so neither the order of the
// blocks nor the counts ahead of them may change on their own. Each individual is listed as an
// offspring and again among the candidate parents.
std::string ColonyText(const PedigreeExport& p, double dropoutRate, double miscallRate) {
  RequireGenotypes(p, "colony");
  const int n = static_cast<int>(p.parents.size()) - 1;
  // Shared by the offspring and both candidate lists, so an individual has the same genotype line
  // wherever it appears.
  auto genotypeLine = [&](int i) {
    RequireWord("colony", Name(p, i));
    std::string line = Name(p, i);
    for (int c = 0; c < 2 * p.loci; ++c) line += " " + IntegerAllele(p, i, c, "colony");
    return line + "\n";
  };
  std::vector<int> males, females;
  // With sexes 1, 2 and 0 the males are individuals 2 and 3 and the females 1 and 3. The two list
  // sizes can therefore add up to more than n.
  for (int i = 1; i <= n; ++i) {
    if (Sex(p, i) != 1) males.push_back(i);  // unknown sex: a candidate of either sex
    if (Sex(p, i) != 2) females.push_back(i);
  }
  std::string out = "'tavolin'  ! dataset name\n'tavolin'  ! output file name\n";
  out += IntToStr(n) + "  ! number of offspring in the sample\n" + IntToStr(p.loci) + "  ! number of loci\n";
  out +=
      "1234  ! seed for random number generator\n0  ! 0/1=not updating/updating allele frequency\n"
      "2  ! 2/1=dioecious/monoecious species\n0  ! 0/1=no inbreeding/inbreeding\n"
      "0  ! 0/1=diploid species/haplodiploid species\n0 0  ! 0/1=polygamy/monogamy for males and females\n"
      "0  ! 0/1=clone inference no/yes\n1  ! 0/1=scale full sibship no/yes\n0  ! sibship prior: none\n"
      "0  ! 0/1=unknown/known population allele frequency\n1  ! number of runs\n2  ! run length: medium\n"
      "0  ! 0/1=monitor method by iterate/time\n100000  ! monitor interval\n0  ! 0/1=DOS/Windows version\n"
      "1  ! 0/1/2=PLS/FL/FPLS method\n1  ! precision: medium\n";
  // The four lines are built in one loop so that each has exactly one entry per locus, in the same
  // order. The two error rates are the same at every locus.
  std::string names, types, dropout, miscall;
  for (int l = 1; l <= p.loci; ++l) {
    const std::string locus = l < static_cast<int>(p.locusNames.size()) ? p.locusNames[l] : "L" + IntToStr(l);
    RequireWord("colony", locus);
    names += (l > 1 ? " " : "") + locus;
    types += (l > 1 ? " 0" : "0");
    dropout += (l > 1 ? " " : "") + FloatToStr(dropoutRate);
    miscall += (l > 1 ? " " : "") + FloatToStr(miscallRate);
  }
  out += names + "  ! marker IDs\n" + types + "  ! marker types, 0=codominant\n" + dropout +
         "  ! allelic dropout rates\n" + miscall + "  ! other typing error rates\n";
  for (int i = 1; i <= n; ++i) out += genotypeLine(i);
  out += "0.5 0.5  ! probabilities that the father and mother of an offspring are among the candidates\n";
  // These sizes tell how many of the following genotype lines are male candidates and how many
  // female; the males must come first.
  out += IntToStr(static_cast<long long>(males.size())) + " " + IntToStr(static_cast<long long>(females.size())) +
         "  ! numbers of candidate males and females\n";
  for (const int i : males) out += genotypeLine(i);
  for (const int i : females) out += genotypeLine(i);
  // The assigned parents as known paternity and maternity.
  for (const bool sire : {true, false}) {
    // The lines are gathered before they are written because their number has to stand in front of
    // them.
    std::string lines;
    int count = 0;
    for (int i = 1; i <= n; ++i) {
      const int32_t parent = sire ? p.parents[static_cast<size_t>(i)].parent2
                                  : p.parents[static_cast<size_t>(i)].parent1;
      // Individuals without this parent are left out rather than written with a placeholder, so
      // the count can be smaller than n.
      if (parent <= 0) continue;
      lines += Name(p, i) + " " + Name(p, parent) + "\n";
      ++count;
    }
    out += IntToStr(count) + " 0  ! offspring with known " + (sire ? "paternity" : "maternity") +
           ", exclusion threshold\n" + lines;
  }
  // The remaining blocks are empty, but each still needs its zero count to keep its place in the
  // sequence.
  out +=
      "0  ! known paternal sibships\n0  ! known maternal sibships\n0  ! offspring with excluded paternity\n"
      "0  ! offspring with excluded maternity\n0  ! offspring with excluded paternal sibships\n"
      "0  ! offspring with excluded maternal sibships\n";
  return out;
}

}  // namespace tav
