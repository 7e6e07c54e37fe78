/*
 * Writes small text tables to a temporary directory, runs them through ReadSourceTable and
 * ConvertSourceTable, and compares the resulting grid, layout and memo lines with values worked
 * out by hand. The export tests carry the converted grid on through ExportDataLines, and one feeds
 * the exported lines back into the import. Row 0 and column 0 of the grid hold no record data, so
 * records, IDs and locus names count from 1. Parents appear in the grid as record numbers, with 0
 * for unknown; originalIds leads back to the names in the file.
 */
#include <gtest/gtest.h>

#include "formats/formats.h"
#include "tests/state/test_front_end.h"

namespace tav {
namespace {

using testing::TempDir;

// The same options go to both steps, since reading and converting each take them. Every call
// writes to in.txt, so a test that imports twice replaces its earlier file; the returned data must
// not be expected to match what is on disk afterwards.
ImportedData Import(const TempDir& t, const std::string& content, ImportOptions options = {}) {
  const std::string path = t.Write("in.txt", content);
  return ConvertSourceTable(ReadSourceTable(path, options), options);
}

// Joins the cells of one record with single spaces, starting at column 1 because column 0 is not
// data. An expected string therefore lists ID, dam, sire, age, sex, other columns and alleles in
// that order, without those the import did not produce.
std::string Row(const ImportedData& d, int r) {
  std::string line;
  for (int c = 1; c < d.grid.ColCount(); ++c) line += (c > 1 ? " " : "") + d.grid.Cell(c, r);
  return line;
}

TEST(Import, DelimitersQuotesAndLineEndsReadAlike) {
  TempDir t("delimiters");
  // Record 3 is the one compared because it alone has parents and a missing locus: ID 3, dam 1,
  // sire 2, age 1, male, L1 120/122 and L2 missing as 0 0.
  const std::string want = "3 1 2 1 m 120 122 0 0";
  // The five texts hold the same records but differ in separator (comma, semicolon, tab, runs of
  // spaces, comma with quotes), line end (CRLF, LF, CR alone), byte order mark, allele column
  // names and missing codes (NA, ?, 0, -9). The last one keeps both alleles in one cell, split by
  // a slash, a bar or a hyphen.
  const char* files[] = {
      "id,dam,sire,age,sex,L1_a,L1_b,L2_a,L2_b\r\n1,,,3,M,120,122,120,122\r\n2,,,3,F,120,120,120,120\r\n"
      "3,1,2,1,m,120,122,NA,NA\r\n",
      "id;dam;sire;age;sex;L1.1;L1.2;L2.1;L2.2\n1;;;3;M;120;122;120;122\n2;;;3;F;120;120;120;120\n3;1;2;1;m;120;122;?;?\n",
      "id\tdam\tsire\tage\tsex\tL1a\tL1b\tL2a\tL2b\r1\t\t\t3\tM\t120\t122\t120\t122\r2\t\t\t3\tF\t120\t120\t120\t120\r"
      "3\t1\t2\t1\tm\t120\t122\t0\t0\r",
      "\xEF\xBB\xBFid  dam sire age sex L1 L1 L2 L2\n1 0 0 3 M 120 122 120 122\n2 0 0 3 F 120 120 120 120\n"
      "3 1 2 1 m 120 122 -9 -9\n",
      "\"id\",\"dam\",\"sire\",\"age\",\"sex\",L1,L2\n1,,,3,M,120/122,120/122\n2,,,3,F,120/120,120|120\n"
      "3,\"1\",2,1,male,120-122,NA\n",
  };
  for (const char* file : files) {
    const ImportedData d = Import(t, file);
    EXPECT_EQ(Row(d, 3), want) << file;
    // ID, dam, sire, age and sex take columns 1 to 5, so two loci of two alleles fill 6 to 9. The
    // file with one cell per genotype must give the same range, because its cells are split into
    // two columns.
    EXPECT_EQ(d.layout.firstGenotypeColumn, "6") << file;
    EXPECT_EQ(d.layout.lastGenotypeColumn, "9") << file;
    EXPECT_TRUE(d.layout.useMissingAlleleCode) << file;
  }
}

TEST(Import, ConversionsOfIdsParentsYearsSexesAndLabels) {
  TempDir t("conversions");
  ImportOptions options;
  // With the year fixed at 2021, a birth in 2018 gives age 3 and one in 2020 age 1, whatever the
  // latest birth year in the file is.
  options.referenceYear = 2021;
  // Makes x a missing allele on top of the built-in codes: x/A becomes 0 1, while A and C are
  // numbered 1 and 2 as labels.
  options.missingCodes = {"x"};
  const ImportedData d = Import(t,
                                "Sample,Mother,Father,Born,Gender,Site,Note,snp\r\n"
                                "F0566,,,2018,female,North Bay,a,A/C\r\n"
                                "M0001,unknown,NA,2018,1,North Bay,b,C/C\r\n"
                                "K7,F0566,M0001,2020,?,South,c,x/A\r\n"
                                "K8,F0566,Z9,,W,South,d,C|A\r\n",
                                options);
  EXPECT_EQ(Row(d, 1), "1 0 0 3 f North_Bay 1 2");
  EXPECT_EQ(Row(d, 2), "2 0 0 3 m North_Bay 2 2");
  EXPECT_EQ(Row(d, 3), "3 1 2 1 u South 0 1");
  // K8 gathers the fallbacks: sire Z9 is no record and becomes 0, the blank birth year gives age
  // -1, and the unrecognised sex code W gives u. C|A stays in file order as 2 1.
  EXPECT_EQ(Row(d, 4), "4 1 0 -1 u South 2 1");
  EXPECT_EQ(d.originalIds, (StringArray{"", "F0566", "M0001", "K7", "K8"}));
  EXPECT_EQ(d.locusNames, (StringArray{"", "snp"}));
  const std::string memo = [&] {
    std::string all;
    for (const auto& l : d.memoLines) all += l + "\n";
    return all;
  }();
  // The memo has to tell the user about each silent change made above, so it is searched for
  // fragments and not compared whole; a rewording elsewhere in the memo leaves this test passing.
  for (const char* part : {"Columns not imported: Note.", "numbered 1 to 4", "1 not in the table (such as 'Z9')",
                           "2021 - birth year (reference year 2021, as set); 1 unknown", "other codes such as 'W'",
                           "blanks and other separators", "snp (A=1, C=2)", ", x written 0"})
    EXPECT_NE(memo.find(part), std::string::npos) << part << "\n" << memo;
  // Integer IDs stay, and parents are found by their value.
  const ImportedData kept = Import(t, "id,sire,age,L1,L2\n10,0,2,1,1\n007,10,1,1,2\n");
  // 007 is stored as 7, and sire 10 becomes 1, the number of the record with that ID. The file has
  // no dam column, yet the grid gains one filled with 0 beside the sire.
  EXPECT_EQ(Row(kept, 2), "7 0 1 1 1 2");
}

TEST(Import, FranzAndGenepopFiles) {
  TempDir t("peers");
  // The first line gives 1 location, 2 loci and the allele separator; the second gives the number
  // of individuals at Springfield and its name.
  const ImportedData f = Import(t,
                                "1 2 / SIMPSONS\n"
                                "3 Springfield\n"
                                "Homer     1 1956 ? M 110/170 ?/?\n"
                                "Marge     1 1956 ? F 120/130 306/306\n"
                                "Bart      1 1980 ? M 110/120 ?/306\n");
  // No reference year is set, so the latest birth year, Bart's 1980, serves: Homer is 1980 - 1956
  // = 24 and Bart is 0.
  EXPECT_EQ(Row(f, 1), "1 24 m Springfield 110 170 0 0");
  // ?/306 keeps its known allele as 0 306; only ?/? becomes missing on both sides.
  EXPECT_EQ(Row(f, 3), "3 0 m Springfield 110 120 0 306");
  EXPECT_EQ(f.originalIds[1], "Homer");
  const ImportedData g = Import(t,
                                "Title line\nLoc1, Loc2\nPop\nA1 , 120122 0000\nA2, 120120 0101\n"
                                "pop\nB1 ,  122122 0102\n");
  // Genepop has neither sex nor birth year, so the row is ID, age -1, the number of the Pop
  // section and the alleles. 122122 is cut in half to 122 122 and 0102 to 1 2, so the allele width
  // may differ between loci of one file.
  EXPECT_EQ(Row(g, 3), "3 -1 2 122 122 1 2");
  EXPECT_EQ(Row(g, 1), "1 -1 1 120 122 0 0");
  EXPECT_EQ(g.locusNames, (StringArray{"", "Loc1", "Loc2"}));
  // A file whose birth years are all unknown has unknown ages, as Genepop.
  const ImportedData u = Import(t, "1 1 / T\n2 Here\nA         1 ? ? M 1/2\nB         1 ? ? F 1/1\n");
  EXPECT_EQ(Row(u, 2), "2 -1 f Here 1 1");
  bool noted = false;
  for (const std::string& line : u.memoLines)
    noted |= line.find("no record has a birth year, so every age is unknown") != std::string::npos;
  EXPECT_TRUE(noted);
}

// Pedigree is ticked only when some dam or sire cell names a record.
TEST(Import, PedigreeTickedOnlyWithALink) {
  TempDir t("links");
  struct Case {
    // In the first two files the parent cells are blank, a missing code (NA, 0) or the unknown ID
    // Z9, and none of them is a link. In the third, sire 1 names the first record.
    const char* file;
    bool ticked;
  } cases[] = {{"id,dam,sire,L1,L1\n1,,,1,2\n2,NA,0,1,1\n", false},
               {"id,dam,sire,L1,L1\n1,,,1,2\n2,Z9,,1,1\n", false},
               {"id,dam,sire,L1,L1\n1,,,1,2\n2,,1,1,1\n", true}};
  for (const Case& c : cases) {
    const ImportedData d = Import(t, c.file);
    EXPECT_EQ(d.layout.usePedigree, c.ticked) << c.file;
    // The column is filled in even when the pedigree is left unticked, so a user can tick it
    // without having to look the column up.
    EXPECT_EQ(d.layout.pedigreeColumn, "2") << c.file;
    bool noted = false;
    for (const std::string& line : d.memoLines) noted |= line.find("Pedigree is left unticked") != std::string::npos;
    EXPECT_EQ(noted, !c.ticked) << c.file;
  }
}

TEST(Import, FormatNamesComeFromOneTable) {
  // Going through the table itself means a format added to it is tested here without a new line.
  for (const ImportFormatName& name : ImportFormatNames()) EXPECT_EQ(ParseImportFormat(name.key), name.format);
  // This is a display name, as FormatName returns below, and is not accepted as a key.
  EXPECT_EQ(ParseImportFormat("Genepop"), std::nullopt);
  EXPECT_EQ(ParseImportFormat(""), std::nullopt);
  SourceTable table;
  const std::pair<ImportFormat, const char*> shown[] = {{ImportFormat::Delimited, "delimited text (semicolon)"},
                                                        {ImportFormat::Franz, "FRANz input"},
                                                        {ImportFormat::Genepop, "Genepop"}};
  // The delimiter stays set for all three formats, which shows that only the delimited one
  // includes it in its name.
  table.delimiter = ';';
  for (const auto& [format, name] : shown) {
    table.format = format;
    EXPECT_EQ(table.FormatName(), name);
  }
}

TEST(Import, RoleOverridesByNameOrNumber) {
  TempDir t("roles");
  ImportOptions options;
  // A role key is either a header name or a column number counted from 1, so "3" is the year
  // column.
  options.roles = {{"weight", "ignore"}, {"3", "birthyear"}};
  const ImportedData d = Import(t, "id,weight,year,L1_a,L1_b\nA,2.5,2019,1,2\nB,3.5,2020,2,2\n", options);
  // Weight is left out, and the latest year, 2020, sets the age of A: 2020 - 2019 = 1.
  EXPECT_EQ(Row(d, 1), "1 1 1 2");
  // An override for a column the file does not have must throw, so that a misspelt name is not
  // silently ignored.
  options.roles = {{"nope", "id"}};
  EXPECT_THROW(Import(t, "id,L1,L1\n1,2,2\n", options), EInvalidInt);
  options.roles = {{"L1", "parent"}};
  EXPECT_THROW(Import(t, "id,L1,L1\n1,2,2\n", options), EInvalidInt);
}

// Every malformed file is refused with a message naming its place.
TEST(Import, MalformedFilesNameTheirPlace) {
  TempDir t("malformed");
  // A header of 1,000,001 columns without a record must get the same plain message as the short
  // header does.
  const std::string wide = [] {
    std::string header = "id";
    for (int c = 0; c < 1000000; ++c) header += ",c";
    return header + "\n";
  }();
  // Content is a std::string because some texts contain NUL bytes, where a plain C string would
  // end; the first passes its length, 15, for that reason. A wholly blank birth column is refused
  // here in a delimited table, while the FRANz file in the test above gets unknown ages.
  const struct {
    std::string content;
    std::string message;
  } cases[] = {
      {std::string("id,L1,L1\n1,2,\0\n", 15), "line 2: byte 5 is a NUL byte"},
      {std::string("\x7F"
                   "ELF\x01\x00\x00binary",
                   11),
       "line 1: byte 6 is a NUL byte"},
      {"id,L1,L1\n1,2,\xE9\n", "line 2: byte 5 (0xE9) is not UTF-8"},
      {"id,L1,L1\n1,2,2\n2,3\n", "line 3: 2 fields where the header line 1 has 3"},
      {"id,L1,L1\n", "line 1: a header line without any record"},
      {"", "holds no header line"},
      {wide, "line 1: a header line without any record"},
      {"id,L1,L1,L1\n1,2,2,2\n", "column 4 (L1) is an allele column without its partner"},
      {"id,id,L1,L1\n1,1,2,2\n", "column 1 (id) and column 2 (id) both have the role id"},
      {"id,age,birth,L1,L1\n1,2,2000,2,2\n", "holds birth years and column 2 (age) ages"},
      {"id,age\n1,2\n", "no genotype columns"},
      {"<html>\n<body>x</body>\n", "line 1: one column only: not a table with a header row"},
      {"id,age,L1,L1\n1,two,2,2\n", "line 2, column 2 (age): 'two' is not an age"},
      {"id,L1\n1,\"120/122\n", "line 2: a quoted field is not closed"},
      {"1,2,3\n4,5,6\n", "line 1: the first line holds no column names"},
      {"id,L1\n1,120/122\n2,120/120\n3,122\n", "line 4, column 2 (L1): '122' is not a genotype"},
      {"id,birth,L1,L1\n1,,2,2\n", "no record has a birth year"},
      {"2 1 / T\n1 Here\nA         1 2000 ? M 1/2\n", "the file ends before location 2 of 2"},
      {"1 2 / T\n1 Here\nA         1 2000 ? M 1/2\n", "line 3: 6 fields where an individual has 7"},
      {"1 1 / T\n1 Here\nA         1 2000 ? M 12\n", "line 3, column 6 (L1): '12' is not a genotype"},
      {"1 2000000000 / T\n", "line 1, column 2 (loci): 2000000000 loci are more than a table holds"},
      {"T\nL1\nPop\nA, 12012\n", "line 4, column 1 (L1): '12012' is not two alleles"},
      {"T\nL1, L2\nPop\nA, 120120\n", "line 4: 1 genotypes where the file names 2 loci"},
  };
  for (const auto& c : cases) {
    try {
      Import(t, c.content);
      // Reached only if the import did not throw. It records a failure and lets the loop go on, so
      // one accepted file does not hide the others.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const EInvalidInt& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.message << " | " << e.what();
      // The path is checked apart from the place, so a message that gives the line but not the
      // file also fails.
      EXPECT_NE(std::string(e.what()).find(t.Path("in.txt")), std::string::npos) << e.what();
    }
  }
  ImportOptions late;
  // A birth in 2000 would give age -1, which is the code for an unknown age, so a reference year
  // before a birth year has to be refused.
  late.referenceYear = 1999;
  EXPECT_THROW(Import(t, "id,birth,L1,L1\n1,2000,2,2\n", late), EInvalidInt);
}

TEST(Export, CsvWithOriginalNamesAndEmptyUnknowns) {
  TempDir t("export");
  const ImportedData d = Import(t,
                                "id,dam,sire,birth,sex,L1_a,L1_b\n"
                                "\"Big, Mama\",,,2018,F,120,NA\nB,,,2019,M,122,122\nC,\"Big, Mama\",B,,F,120,122\n");
  // The grid holds record numbers, so the name lists are needed to write parents as "Big, Mama"
  // and B. Age -1, parent 0 and allele 0 come out as empty cells, and a name with a comma is
  // quoted.
  const StringArray lines = ExportDataLines(d.grid, d.layout, d.originalIds, d.locusNames);
  EXPECT_EQ(lines, (StringArray{"id,dam,sire,age,sex,L1_a,L1_b", "\"Big, Mama\",,,1,f,120,", "B,,,0,m,122,122",
                                "C,\"Big, Mama\",B,,f,120,122"}));
}

TEST(Import, FilteredRecordsKeepTheirIds) {
  // Text IDs are numbered by record and the number follows the record, also
  // where a name happens to be its record's number; integer IDs stay as they
  // are, also where the cell ("4" of "04") equals the record's number.
  TempDir t("filtered");
  const struct {
    const char* content;
    StringArray ids;
  } cases[] = {
      {"id,L1_a,L1_b\nX,1,1\n2,1,2\n3,2,2\nA,1,2\n", {"", "1", "2", "3"}},
      {"id,L1_a,L1_b\n5,1,1\n2,1,2\n3,2,2\n04,1,2\n", {"", "2", "3", "4"}},
  };
  for (const auto& c : cases) {
    ImportedData d = Import(t, c.content);
    // The second list has one flag per record after an unused element 0: record 1 is dropped and 2
    // to 4 stay. The X and A in the first file make its IDs text, so the remaining records become
    // 1 to 3; the second file keeps 2, 3 and 4.
    ApplySnpSelection(d, SnpSelection{{0, 1}, {0, 0, 1, 1, 1}, {0, 0, 0, 0, 0}, {}});
    ASSERT_EQ(d.grid.RowCount(), 4) << c.content;
    for (int r = 1; r <= 3; ++r)
      EXPECT_EQ(d.grid.Cell(StrToInt(d.layout.idColumn), r), c.ids[static_cast<size_t>(r)]) << c.content << r;
  }
}

// IDs a spreadsheet would evaluate leave Export Data with an apostrophe and
// come back from Import Data as they were.
TEST(Export, FormulaLikeIdsNeutralisedAndReadBack) {
  TempDir t("formulas");
  const ImportedData d = Import(t,
                                "id,dam,sire,birth,sex,L1_a,L1_b\n"
                                "=cmd,,,2018,F,120,NA\n@B,,,2019,M,122,122\n-C,=cmd,@B,2020,F,120,122\n");
  const StringArray lines = ExportDataLines(d.grid, d.layout, d.originalIds, d.locusNames);
  EXPECT_EQ(lines, (StringArray{"id,dam,sire,age,sex,L1_a,L1_b", "'=cmd,,,2,f,120,", "'@B,,,1,m,122,122",
                                "'-C,'=cmd,'@B,0,f,120,122"}));
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  const ImportedData back = Import(t, text);
  EXPECT_EQ(back.originalIds, d.originalIds);
  // Record 3 has both parents, so this also shows that the apostrophe is removed from parent
  // cells; otherwise '=cmd would name no record.
  EXPECT_EQ(Row(back, 3), Row(d, 3));
}

// A byte order mark at the start of a later line (files joined end to end)
// is removed with a warning, so the ID it sits on still links.
TEST(Import, ByteOrderMarkOnALaterLine) {
  TempDir t("bom");
  // Written and read without Import, which does not hand back the warnings. The literal is split
  // before B because B is a hex digit and would be taken into the \xBF escape.
  const std::string path = t.Write("in.csv",
                                   "\xEF\xBB\xBFid,dam,sire,age,sex,L1_a,L1_b\nA,,,3,F,120,122\n"
                                   "\xEF\xBB\xBF"
                                   "B,,,3,M,120,120\nC,A,B,1,F,120,120\n");
  const SourceTable table = ReadSourceTable(path, {});
  // Exactly one warning: the mark at the very start of the file is normal and is not reported.
  ASSERT_EQ(table.warnings.size(), 1u);
  EXPECT_NE(table.warnings[0].find("line 3: a UTF-8 byte order mark"), std::string::npos) << table.warnings[0];
  const ImportedData d = ConvertSourceTable(table, {});
  EXPECT_EQ(Row(d, 3), "3 1 2 1 f 120 120");
}

}  // namespace
}  // namespace tav
