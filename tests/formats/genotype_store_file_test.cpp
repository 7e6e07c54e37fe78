// The packed genotype store as a file: written, opened mapped, refused whole.
#include <gtest/gtest.h>

#include "formats/formats.h"
#include "tests/state/test_front_end.h"

namespace tav {
namespace {

using testing::TempDir;

const std::string kSnp = std::string(TAVOLIN_FIXTURES) + "/snp/";

// Drops the unused slot 0 of the one-based ID list, since the writer is given a plain list.
StringArray IdsOf(const ImportedData& d) { return {d.originalIds.begin() + 1, d.originalIds.end()}; }

// Returns the message of the failed import, or an empty string if the file was accepted, which
// then fails the comparison with the expected message.
std::string Refusal(const std::string& path) {
  try {
    ImportPanel(path, {});
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// The panel read from the .bed file is the reference: it is saved, opened again and compared in
// genotypes, IDs and the fields of each locus.
TEST(GenotypeStoreFile, OpensMappedWithTheSamplesLociAndGenotypesSaved) {
  TempDir t("store");
  const ImportedData bed = ImportPanel(kSnp + "panel.bed", {});
  WriteGenotypeStoreFile(t.Path("p.tgs"), IdsOf(bed), *bed.panel);
  const ImportedData store = ImportPanel(t.Path("p.tgs"), {});
  ASSERT_TRUE(store.panel);
  // The genotypes are used in place from the mapped file, not copied into memory.
  EXPECT_TRUE(store.panel->Packed().IsView());
  EXPECT_EQ(store.panel->Packed(), bed.panel->Packed());
  EXPECT_EQ(store.originalIds, bed.originalIds);
  for (int32_t l = 1; l <= bed.panel->Loci(); ++l) {
    EXPECT_EQ(store.panel->Locus(l).name, bed.panel->Locus(l).name);
    EXPECT_EQ(store.panel->Locus(l).chromosome, bed.panel->Locus(l).chromosome);
    EXPECT_EQ(store.panel->Locus(l).position, bed.panel->Locus(l).position);
    EXPECT_EQ(store.panel->Locus(l).alleles, bed.panel->Locus(l).alleles);
  }
  EXPECT_EQ(store.memoLines[0],
            "Data Table file " + t.Path("p.tgs") + " imported as genotype store: 24 records, 12 loci.");
  // A change copies the mapped genotypes first; the file stays as saved.
  GenotypeStore changed = *store.panel;
  changed.SetCode(1, 1, kMissingGenotype);
  EXPECT_FALSE(changed.Packed().IsView());
  EXPECT_EQ(ImportPanel(t.Path("p.tgs"), {}).panel->Packed(), bed.panel->Packed());
}

// Each file is a valid store with one part spoilt, apart from the last, which is plain text.
TEST(GenotypeStoreFile, DamagedTruncatedOrOtherVersionIsRefusedByName) {
  TempDir t("store-bad");
  const ImportedData bed = ImportPanel(kSnp + "panel.bed", {});
  WriteGenotypeStoreFile(t.Path("p.tgs"), IdsOf(bed), *bed.panel);
  std::string bytes = TempDir::Read(t.Path("p.tgs"));
  std::string version = bytes, words = bytes, tables = bytes;
  // Byte 8 holds the version; the refusal must name it and not a checksum.
  version[8] = 2;
  // Near the end lie the genotypes, and byte 90 is in the tables. Flipping a single bit is certain
  // to differ from the saved byte, whatever it was, and each part must be caught by its own
  // checksum.
  words[bytes.size() - 3] ^= 4;
  tables[90] ^= 1;
  const struct {
    std::string name, content, message;
  } cases[] = {
      {"short.tgs", bytes.substr(0, bytes.size() - 8), "the genotype store is truncated: "},
      {"head.tgs", bytes.substr(0, 40), "the genotype store is truncated: its header ends early"},
      {"v2.tgs", version, "the genotype store is of version 2; this program reads version 1"},
      {"words.tgs", words, "the genotype store is damaged: the checksum of its genotypes does not match"},
      {"tables.tgs", tables, "the genotype store is damaged: the checksum of its tables does not match"},
      {"text.tgs", "id,sex\n", "is not a genotype store (written by save-genotypes)"},
  };
  for (const auto& c : cases) {
    const std::string path = t.Write(c.name, c.content);
    const std::string want = "File " + path + ": " + c.message;
    // Only the start is compared, because a message may go on with details, as after "truncated:
    // ".
    EXPECT_EQ(Refusal(path).substr(0, want.size()), want) << c.name;
  }
}

}  // namespace
}  // namespace tav
