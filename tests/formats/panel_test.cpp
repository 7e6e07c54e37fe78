/*
 * Runs ImportPanel on SNP files in several formats and checks that one population reads alike from
 * each, that a sample sheet is joined by ID, and that bad files are refused with their place
 * named. Genotypes are held in the GenotypeStore behind panel, while the grid keeps only the
 * leading columns such as ID and age. Allele codes in the store start at 1, with 0 for missing,
 * and index the locus's allele labels. Since a code can mean different alleles in different
 * formats, comparisons go through the labels.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/formats.h"
#include "tests/state/test_front_end.h"

namespace tav {
namespace {

using testing::TempDir;

// The path ends in a slash so that a file name can be appended directly. TAVOLIN_FIXTURES must be
// defined as a string literal when this is compiled.
const std::string kSnp = std::string(TAVOLIN_FIXTURES) + "/snp/";

ImportedData Panel(const std::string& path, ImportOptions options = {}) { return ImportPanel(path, options); }

// Copies of allele G at each genotype (the VCF's ALT), -1 missing: the same
// for every format whatever allele codes the format's reader gives.
std::vector<int> AltCounts(const GenotypeStore& store) {
  std::vector<int> out;
  for (int32_t i = 1; i <= store.Individuals(); ++i)
    for (int32_t l = 1; l <= store.Loci(); ++l) {
      const IntPair p = store.Alleles(i, l);
      // One unknown allele makes the whole genotype -1, as a count of copies needs both.
      if (p.first == 0 || p.second == 0) {
        out.push_back(-1);
        continue;
      }
      const auto& labels = store.Locus(l).alleles;
      // Codes count from 1 and labels from 0, hence the - 1. With labels A and G, the pair (1, 2)
      // adds 0 + 1 and gives one copy.
      out.push_back((labels[static_cast<size_t>(p.first - 1)] == "G") +
                    (labels[static_cast<size_t>(p.second - 1)] == "G"));
    }
  return out;
}

TEST(Panel, EveryFormatOfOnePopulationReadsTheSameGenotypes) {
  const ImportedData vcf = Panel(kSnp + "panel.vcf");
  ASSERT_TRUE(vcf.panel);
  EXPECT_EQ(vcf.panel->Individuals(), 24);
  EXPECT_EQ(vcf.panel->Loci(), 12);
  EXPECT_EQ(vcf.panel->Locus(3).name, "snp3");
  EXPECT_EQ(vcf.panel->Locus(3).chromosome, "1");
  EXPECT_EQ(vcf.panel->Locus(3).position, 3000);
  EXPECT_EQ(vcf.panel->Locus(3).alleles, (std::vector<std::string>{"A", "G"}));
  EXPECT_EQ(vcf.memoLines[0], "Data Table file " + kSnp + "panel.vcf imported as VCF: 24 records, 12 loci.");
  EXPECT_TRUE(vcf.layout.useMissingAlleleCode);
  // The layout numbers the genotype columns as if they were in the grid: they begin after the
  // three real columns, 0 to 2, and 12 loci of two alleles end at 3 + 24 - 1 = 26. ColCount stays
  // 3 because the alleles are in the panel.
  EXPECT_EQ(vcf.layout.firstGenotypeColumn, "3");  // label, ID, age
  EXPECT_EQ(vcf.layout.lastGenotypeColumn, "26");
  EXPECT_EQ(vcf.grid.ColCount(), 3);
  const std::vector<int> want = AltCounts(*vcf.panel);
  // Makes sure the fixture has missing genotypes; without them the comparisons below would not
  // test how each format codes them.
  EXPECT_NE(std::count(want.begin(), want.end(), -1), 0);
  ImportOptions raw;
  // Used only for the CSV matrix further down. The fixture files are read with default options, so
  // their format has to be recognised.
  raw.format = ImportFormat::Raw;
  for (const std::string name : {"panel.vcf.gz", "panel.bcf", "panel.bed", "panel.ped", "panel.raw"}) {
    const ImportedData d = Panel(kSnp + name);
    ASSERT_TRUE(d.panel) << name;
    // Order matters as well as content: the counts are compared by position, so samples must come
    // in the same sequence.
    EXPECT_EQ(d.originalIds, vcf.originalIds) << name;
    EXPECT_EQ(AltCounts(*d.panel), want) << name;
  }
  // The 0/1/2 matrix: the .raw file's counts as CSV with an ID column.
  TempDir t("matrix");
  std::string csv = "sample";
  for (int l = 1; l <= 12; ++l) csv += ",snp" + std::to_string(l);
  csv += "\n";
  for (int i = 1; i <= 24; ++i) {
    csv += vcf.originalIds[static_cast<size_t>(i)];
    for (int l = 1; l <= 12; ++l) {
      // The counts run sample by sample, 12 loci each: sample 2 at locus 3 is element 12 + 2 = 14.
      const int c = want[static_cast<size_t>((i - 1) * 12 + l - 1)];
      csv += c < 0 ? std::string(",NA") : "," + std::to_string(c);
    }
    csv += "\n";
  }
  const ImportedData m = Panel(t.Write("m.csv", csv), raw);
  EXPECT_EQ(m.memoLines[0],
            "Data Table file " + t.Path("m.csv") + " imported as 0/1/2 matrix (comma): 24 records, 12 loci.");
  // A matrix names no bases, so no label is G and AltCounts cannot give the right numbers. It
  // serves to size the vector, and the loop overwrites all 288 elements with the copies of code 2,
  // the allele that was counted.
  std::vector<int> counts = AltCounts(*m.panel);  // labels A and B: count B instead
  for (int32_t i = 1, k = 0; i <= 24; ++i)
    for (int32_t l = 1; l <= 12; ++l, ++k) {
      const IntPair p = m.panel->Alleles(i, l);
      counts[static_cast<size_t>(k)] = p.first == 0 ? -1 : (p.first == 2) + (p.second == 2);
    }
  EXPECT_EQ(counts, want);
}

TEST(Panel, SampleSheetJoinsByIdInAnyOrderAndNamesWhatDidNotMatch) {
  TempDir t("sheet");
  // The sheet has its columns and rows in a different order from the genotypes. S39 and S2 match,
  // X1 and X2 do not, and weight has no role, so each part of the memo line has something to
  // report.
  const std::string sheet = t.Write("s.csv",
                                    "Sex,ID,Birth year,Mother,weight\n"
                                    "F,S39,2020,,3.1\nM,S2,2018,S39,2\nf,X1,2019,,1\nm,X2,2019,,1\n");
  ImportOptions options;
  options.samples = sheet;
  const ImportedData d = Panel(kSnp + "panel.bed", options);
  // An assertion that stops the test, because the next check reads element 1.
  ASSERT_GE(d.memoLines.size(), 2u);
  EXPECT_EQ(d.memoLines[1], "Sample sheet " + sheet +
                                " joined by ID: 2 samples matched; 22 (such as S42, S40, S36, ...) genotyped samples "
                                "not in the sheet (unknown sex and age); 2 (such as X1, X2) sheet IDs without "
                                "genotypes, left out; sheet columns not imported: weight.");
  // The .fam's sex and sire stay beside the sheet's dam, sex and birth year.
  EXPECT_EQ(d.grid.Cell(0, 0), "");
  // Looks up the record numbers by ID, since the grid refers to samples by number. Both stay 0 if
  // not found, which the assertion below catches before they are used as rows.
  int s2 = 0, s39 = 0;
  for (int r = 1; r <= 24; ++r) {
    if (d.originalIds[static_cast<size_t>(r)] == "S2") s2 = r;
    if (d.originalIds[static_cast<size_t>(r)] == "S39") s39 = r;
  }
  ASSERT_TRUE(s2 && s39);
  // The layout stores column numbers as text, so they are converted before use. The pedigree
  // column is the dam's.
  const int parents = std::stoi(d.layout.pedigreeColumn), age = std::stoi(d.layout.ageColumn),
            sex = std::stoi(d.layout.sexColumn);
  EXPECT_EQ(d.grid.Cell(parents, s2), std::to_string(s39));
  // The latest birth year among the matched samples is 2020, so S2, born in 2018, is 2.
  EXPECT_EQ(d.grid.Cell(age, s2), "2");
  EXPECT_EQ(d.grid.Cell(sex, s39), "f");
  // Picks a record that is neither S2 nor S39. Two samples can occupy at most two of the rows 1 to
  // 3, so one is free.
  const int other = s2 != 1 && s39 != 1 ? 1 : s2 != 2 && s39 != 2 ? 2 : 3;
  EXPECT_EQ(d.grid.Cell(age, other), "-1");
  EXPECT_EQ(d.grid.Cell(sex, other), "u");
}

TEST(Panel, LociOfMoreAllelesKeepTheirAllelesAndHalfMissingGenotypes) {
  TempDir t("multi");
  const std::string path =
      t.Write("m.vcf",
              "##fileformat=VCFv4.2\n##contig=<ID=2>\n##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
              "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ta\tb\tc\n"
              "2\t10\t.\tA\tC,T\t.\t.\t.\tGT\t0/2\t2|1\t./1\n"
              "2\t20\trs2\tG\tA\t.\t.\t.\tGT\t1|0\t./.\t0/.\n"
              "2\t30\trs3\tC\tT\t.\t.\t.\tDP:GT\t5:0|1\t7\t.:1/1\n");
  const ImportedData d = Panel(path);
  const GenotypeStore& s = *d.panel;
  EXPECT_TRUE(s.IsMultiAllelic(1));
  EXPECT_FALSE(s.IsMultiAllelic(2));
  // The record's ID is a dot, so the locus is named by chromosome and position.
  EXPECT_EQ(s.Locus(1).name, "2:10");
  // VCF index 0 is the REF allele A, and 1 and 2 are the ALT alleles C and T, so 0/2 reads A/T.
  EXPECT_EQ(s.GenotypeText(1, 1), "A/T");
  // The file has 2|1, which is T then C; the text comes out in allele order, so phase is not kept.
  EXPECT_EQ(s.GenotypeText(2, 1), "C/T");
  // With three alleles, ./1 keeps its known half: 0 for the missing side and code 2 for index 1,
  // the allele C.
  EXPECT_EQ(s.Alleles(3, 1).first, 0);
  EXPECT_EQ(s.Alleles(3, 1).second, 2);
  EXPECT_EQ(s.GenotypeText(1, 2), "G/A");
  EXPECT_EQ(s.GenotypeText(3, 2), "");     // half missing at two alleles: missing
  EXPECT_EQ(s.GenotypeText(1, 3), "C/T");  // GT second among the FORMAT keys
  EXPECT_EQ(s.GenotypeText(2, 3), "");     // GT left off the sample's field
  EXPECT_EQ(s.GenotypeText(3, 3), "T/T");
}

// Each bad file fails with a message naming the file and the place.
TEST(Panel, BadInputIsRefusedNamingTheFileAndPlace) {
  TempDir t("bad");
  const std::string vcf = TempDir::Read(kSnp + "panel.vcf");
  const std::string head = "##fileformat=VCFv4.2\n##contig=<ID=1>\n";
  const std::string gt = "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n";
  const std::string columns = "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ta\tb\n";
  const std::string bed = TempDir::Read(kSnp + "panel.bed");
  // A PLINK set is three files with one stem. The .bim and .fam are copied unchanged, so the given
  // .bed bytes are the only fault, and the returned .bed path is what is imported.
  auto copyPlink = [&](const std::string& name, const std::string& bedBytes) {
    std::filesystem::copy_file(kSnp + "panel.bim", t.Path(name + ".bim"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(kSnp + "panel.fam", t.Path(name + ".fam"),
                               std::filesystem::copy_options::overwrite_existing);
    return t.Write(name + ".bed", bedBytes);
  };
  std::string oldLayout = bed;
  // The third byte of a .bed file is its layout mode; 0 marks the sample-major order.
  oldLayout[2] = 0;
  const std::string gz = TempDir::Read(kSnp + "panel.vcf.gz");
  const std::string bcf = TempDir::Read(kSnp + "panel.bcf");
  struct Case {
    // An empty sheet means the import runs without one; want is a fragment that the message must
    // contain.
    std::string path, sheet, want;
  };
  // All files are written while this list is built, before any is read, so each needs its own
  // name. The .bed size in the message follows from 4 genotypes per byte: 24 samples take 6 bytes,
  // 12 loci take 72, and 3 leading bytes make 75. Cutting 9 bytes off the VCF removes its last two
  // sample fields.
  const std::vector<Case> cases = {
      {t.Write("nogt.vcf", head + "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"D\">\n" + columns +
                               "1\t5\t.\tA\tG\t.\t.\t.\tDP\t3\t4\n"),
       "", "nogt.vcf: its header declares no GT field"},
      {t.Write("gtless.vcf", head + gt + "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"D\">\n" + columns +
                                 "1\t5\t.\tA\tG\t.\t.\t.\tDP\t3\t4\n"),
       "", "gtless.vcf: record 1 (1:5) has no GT field"},
      {t.Write("twice.vcf", head + gt + "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ta\tb\ta\n" +
                                "1\t5\t.\tA\tG\t.\t.\t.\tGT\t0/0\t0/1\t1/1\n"),
       "", "twice.vcf: line 4: the sample 'a' is named twice (columns 10 and 12)"},
      {t.Write("haploid.vcf",
               head + gt + columns + "1\t5\t.\tA\tG\t.\t.\t.\tGT\t0/1\t0/1\n1\t9\t.\tA\tG\t.\t.\t.\tGT\t0\t1\n"),
       "", "haploid.vcf: record 2 (1:9): the sample 'a' has a genotype of ploidy 1 ('0')"},
      {t.Write("mixed.vcf", head + gt + columns + "1\t5\t.\tA\tG\t.\t.\t.\tGT\t0/1\t1\n"), "",
       "mixed.vcf: record 1 (1:5): the sample 'b' has a genotype of ploidy 1"},
      {t.Write("triploid.vcf", head + gt + columns + "1\t5\t.\tA\tG\t.\t.\t.\tGT\t0/1/1\t0/0/0\n"), "",
       "triploid.vcf: record 1 (1:5): the sample 'a' has a genotype of ploidy 3 ('0/1/1')"},
      {t.Write("huge.vcf", head + gt + columns + "1\t5\t.\tA\tG\t.\t.\t.\tGT\t0/1\t99999999999999/0\n"), "",
       "huge.vcf: record 1 (1:5): the sample 'b' has an allele index beyond the record's 2 alleles"},
      {t.Write("cut.vcf.gz", gz.substr(0, gz.size() / 2)), "", "cut.vcf.gz: is truncated"},
      {t.Write("cut.bcf", bcf.substr(0, bcf.size() / 2)), "", "cut.bcf: is truncated"},
      {t.Write("plain.vcf.gz", vcf), "", "plain.vcf.gz: is named .gz but is not compressed; compress it with bgzip"},
      {t.Write("cut.vcf", vcf.substr(0, vcf.size() - 9)), "",
       "cut.vcf: record 12 (1:12000) has 22 sample columns where the #CHROM line names 24 (a truncated"},
      {copyPlink("short", bed.substr(0, bed.size() - 1)), "",
       "short.bed: holds 74 bytes where 12 loci of " + t.Path("short.bim") + " and 24 samples of " +
           t.Path("short.fam") + " need 75 bytes"},
      {copyPlink("old", oldLayout), "", "old.bed: is in the old sample-major layout (SNP-minor, mode byte 00)"},
      {copyPlink("text", "not a bed file"), "", "text.bed: is not a PLINK .bed file"},
      {kSnp + "panel.vcf", t.Write("noid.csv", "tag,sex\nS2,m\n"), "noid.csv: the sample sheet has no ID column"},
      {kSnp + "panel.vcf", t.Write("nomatch.csv", "id,sex\nA,m\nB,f\n"),
       "nomatch.csv: none of the 2 IDs of the sample sheet names one of the 24 samples of " + kSnp + "panel.vcf"},
      {kSnp + "panel.vcf", t.Write("double.csv", "id,sex\nS2,m\nS2,f\n"),
       "double.csv, line 3, column 1 (id): the ID 'S2' is given twice in the sample sheet"},
      {t.Write("bad.raw", "FID IID PAT MAT SEX PHENOTYPE a_G b_C\nf x 0 0 1 -9 0 3\n"), "",
       "bad.raw, line 2, column 8 (b_C): '3' is not an allele count"},
  };
  for (const Case& c : cases) {
    ImportOptions options;
    options.samples = c.sheet;
    try {
      ImportPanel(c.path, options);
      ADD_FAILURE() << c.path << " " << c.sheet << " was read";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.want), std::string::npos) << e.what() << "\nwanted: " << c.want;
    }
  }
}

}  // namespace
}  // namespace tav
