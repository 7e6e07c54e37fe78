// Import Data, Check Data at Go and the question before replacing results,
// through the windows.
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include "app_test.h"

namespace tav::test {
namespace {

// Four fish for the import tests: K1 and K2 are offspring of F1 and M1, and K2 lacks a genotype at
// L2, so there is one missing pair to convert. The weight column is numeric and stands right
// before the alleles. Unless it is set to ignore, it counts as a fifth allele column and the pairs
// come out odd.
const char* kFish =
    "id,mother,father,born,sex,weight,L1_a,L1_b,L2_a,L2_b\n"
    "F1,,,2015,F,2.1,120,122,130,132\n"
    "M1,,,2015,M,2.3,124,126,134,136\n"
    "K1,F1,M1,2016,F,1.1,120,124,130,134\n"
    "K2,F1,M1,2016,M,1.2,122,126,NA,NA\n";

// Drives imports through the real windows while callbacks stand in for the modal dialogs, which
// would otherwise wait for a user. The callbacks write into the fields below, so a test reads
// there what was asked and what the preview was given.
class ImportWindows : public AppTest {
 protected:
  // A frame whose questions and import preview are answered by the test.
  void Remake() {
    Dialogs d = dialogs_.Make();
    // Each question is kept as "title / accept button / detail"; the third argument, unnamed here,
    // is dropped. The reply is read from the field at the time of the call, so a test may change
    // it after the frame is made.
    d.confirm = [this](QWidget*, const std::string& title, const std::string&, const std::string& detail,
                       const std::string& accept) {
      questions.push_back(title + " / " + accept + " / " + detail);
      return answer;
    };
    d.reviewImport = [this](QWidget*, SourceTable& table, ImportOptions&, std::optional<ImportedData>&) {
      previewed = table.header;
      // Columns count from 0 here: id, mother, father, born and sex are 0 to 4. The converted
      // result is left unset, and returning true accepts the import.
      SetColumnRole(table, 5, ColumnRole::Ignore);  // weight
      return true;
    };
    form1_ = std::make_unique<TForm1>(*state_, d);
  }
  void Import() {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the click reads it.
    std::ofstream(Path("fish.csv")) << kFish;
    dialogs_.answers.push_back(Path("fish.csv"));
    Find<QPushButton>(form1_->Form4(), "ImportButton")->click();
  }
  std::vector<std::string> questions;
  StringArray previewed;
  bool answer = false;
};

TEST_F(ImportWindows, ImportFillsTheWindowAndGoAsksFirst) {
  Remake();
  Import();
  // The text after << is evaluated only when the assertion fails, so messages[0] is not touched
  // while the list is empty.
  ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].text;
  EXPECT_EQ(previewed.size(), 10u);
  EXPECT_EQ(Find<QLineEdit>(form1_->Form4(), "Edit3")->text(), "4");
  // Two loci of two alleles take four columns, here 6 to 9; the heading of column 6 is checked
  // below as the first allele of L1.
  EXPECT_EQ(Find<QLineEdit>(form1_->Form4(), "Edit16")->text(), "6");
  EXPECT_EQ(Find<QLineEdit>(form1_->Form4(), "Edit8")->text(), "9");
  // Records count from 1, so place 0 holds an empty name and K1 is number 3.
  EXPECT_EQ(state_->originalIds, (std::vector<std::string>{"", "F1", "M1", "K1", "K2"}));
  EXPECT_EQ(state_->data.Cell(6, 0), " L1a");
  // The data window comes to the front and shows the imported names as IDs
  // (the table keeps the record numbers).
  EXPECT_EQ(form1_->MdiArea()->activeSubWindow(), form1_->SubWindowOf(form1_->Form4()));
  EXPECT_TRUE(form1_->SubWindowOf(form1_->Form4())->isMaximized());
  const QAbstractItemModel* shown = Find<QTableView>(form1_->Form4(), "StringGrid1")->model();
  // Model rows count from 0 without the heading row, so row 2 is record 3. In the table itself row
  // 0 holds the headings, and Cell takes the column first: Cell(1, 3) is record 3 as well.
  EXPECT_EQ(shown->index(2, 0).data().toString(), "K1");
  EXPECT_EQ(state_->data.Cell(1, 3), "3");

  // Missing alleles written 0 without the box ticked: Check Data asks.
  state_->layout.useMissingAlleleCode = false;
  // The zeros come from K2's NA genotype at L2. The memo's line count is taken before Go because a
  // job that runs adds lines, and a declined one must add none.
  const size_t memoBefore = MemoLines().size();
  answer = false;
  form1_->Go();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("Check Data / Run anyway / Alleles of 0 or below"), std::string::npos) << questions[0];
  EXPECT_EQ(MemoLines().size(), memoBefore);  // cancelled: no job

  state_->layout.useMissingAlleleCode = true;
  state_->job.inference = InferenceType::SingleEstimate;
  form1_->Go();
  EXPECT_EQ(questions.size(), 1u);  // nothing to ask: the job ran
  EXPECT_GT(MemoLines().size(), memoBefore);
  // The run before this one left JOBNAME_COM.txt in the folder, so the same job name now raises
  // the other question. The reply is still false, so this run is declined.
  form1_->Go();
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_NE(questions[1].find("Replace Results / Replace / JOBNAME_COM.txt"), std::string::npos) << questions[1];
}

// A SNP panel through the windows: the sheet chosen in the panel's preview,
// the genotypes shown as allele pairs past the sample columns, and Go runs on
// the store.
TEST_F(ImportWindows, PanelImportJoinsTheChosenSheetAndShowsAllelePairs) {
  const std::string snp = std::string(TAVOLIN_FIXTURES) + "/snp/";
  std::string reviewed;
  Dialogs d = dialogs_.Make();
  d.reviewPanelImport = [&](QWidget*, const std::string& path, ImportOptions& options) {
    reviewed = path;
    // The panel file carries no choice of sheet here; the preview callback supplies it through the
    // options, as a user would by picking a file.
    options.samples = snp + "sheet.csv";
    return true;
  };
  // Agreeing to everything lets the job run even if a question comes up; the recorded titles then
  // show that one was asked.
  d.confirm = [this](QWidget*, const std::string& title, const std::string&, const std::string&, const std::string&) {
    questions.push_back(title);
    return true;
  };
  form1_ = std::make_unique<TForm1>(*state_, d);
  dialogs_.answers.push_back(snp + "panel.vcf.gz");
  Find<QPushButton>(form1_->Form4(), "ImportButton")->click();
  ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].text;
  EXPECT_EQ(reviewed, snp + "panel.vcf.gz");
  ASSERT_TRUE(state_->panel);
  const QAbstractItemModel* model = Find<QTableView>(form1_->Form4(), "StringGrid1")->model();
  ASSERT_EQ(model->columnCount(), 3 + 12);  // ID, age, sex, then one column a locus
  EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), "snp1");
  // Row 0 of the model is record 1, and column 3 is locus 1 because three sample columns come
  // first.
  EXPECT_EQ(model->data(model->index(0, 0)).toString().toStdString(), state_->originalIds[1]);
  EXPECT_EQ(model->data(model->index(0, 3)).toString().toStdString(), state_->panel->GenotypeText(1, 1));
  EXPECT_NE(model->data(model->index(0, 3)).toString().indexOf('/'), -1);
  state_->job.inference = InferenceType::SingleEstimate;
  const size_t before = MemoLines().size();
  form1_->Go();
  EXPECT_TRUE(questions.empty()) << questions[0];
  EXPECT_GT(MemoLines().size(), before);
}

TEST_F(ImportWindows, ChangeButtonMovesTheResultsFolder) {
  std::filesystem::create_directory(dir_ / "results");
  Dialogs d = dialogs_.Make();
  d.chooseFolder = [this](QWidget*) { return std::optional<std::string>(Path("results")); };
  form1_ = std::make_unique<TForm1>(*state_, d);
  Find<QPushButton>(form1_->Form2(), "ChangeDirectoryButton")->click();
  // The button changes the working directory of the whole process, not just a field of the window.
  // current_path() gives a resolved path, so the two sides agree only if the test folder's path
  // holds no symbolic link.
  EXPECT_EQ(std::filesystem::current_path(), dir_ / "results");
  EXPECT_EQ(Find<QLineEdit>(form1_->Form2(), "Edit4")->text().toStdString(), Path("results"));
}

TEST_F(ImportWindows, AFailedImportLeavesTheTableAndCheckDataShowsItsFindings) {
  Remake();
  std::ofstream(Path("bad.csv")) << "id,L1,L1\n1,2,2\n2,3\n";
  dialogs_.answers.push_back(Path("bad.csv"));
  Find<QPushButton>(form1_->Form4(), "ImportButton")->click();
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_NE(dialogs_.messages[0].text.find("line 3"), std::string::npos);
  EXPECT_EQ(state_->layout.recordCount, "0");
  Find<QPushButton>(form1_->Form4(), "CheckButton")->click();
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[1].text, "Check Data found 1 problem in the data:\n\nThe Data Table holds no records");
}

// Nothing found is told in an information box, not a warning.
TEST_F(ImportWindows, CheckDataWithoutProblemsInforms) {
  std::vector<std::string> informed;
  Dialogs d = dialogs_.Make();
  d.inform = [&](QWidget*, const std::string& title, const std::string& text) {
    informed.push_back(title + ": " + text);
  };
  // The weight must be ignored here too, or the import would fail before there is anything to
  // check.
  d.reviewImport = [](QWidget*, SourceTable& table, ImportOptions&, std::optional<ImportedData>&) {
    SetColumnRole(table, 5, ColumnRole::Ignore);  // weight
    return true;
  };
  form1_ = std::make_unique<TForm1>(*state_, d);
  Import();
  Find<QPushButton>(form1_->Form4(), "CheckButton")->click();
  EXPECT_EQ(informed, (std::vector<std::string>{"Check Data: Check Data found no problem in the data."}));
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(ImportWindows, PreviewDialogPicksRolesAndReadsAgainByDelimiter) {
  // The commas inside the notes make the delimiter matter: split at commas, the heading has one
  // field and each record two; split at semicolons, every line has three.
  std::ofstream(Path("semi.csv")) << "id;note;L1\n1;a,b;120/122\n2;c,d;120/120\n";
  ImportOptions options;
  SourceTable table = ReadSourceTable(Path("semi.csv"), options);
  // Queued before the preview opens, because ShowImportPreview blocks in its own event loop and
  // the timer fires inside that loop. A failed ASSERT leaves only this lambda, not the test.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QComboBox*>("DelimiterBox")->setCurrentIndex(2);  // semicolon, read again
    // The role boxes are numbered from 1 and the roles from 0, so Role2 sets roles[1], the note
    // column.
    dialog->findChild<QComboBox*>("Role2")->setCurrentText("ignore");
    dialog->findChild<QLineEdit*>("ReferenceYearEdit")->setText("2020");
    // The codes are split at the comma and the blank is trimmed, which gives "x" and "-1".
    dialog->findChild<QLineEdit*>("MissingCodesEdit")->setText("x, -1");
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  std::optional<ImportedData> converted;
  const bool accepted = ShowImportPreview(nullptr, table, options, converted);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(table.roles[1], ColumnRole::Ignore);
  EXPECT_EQ(table.roles[2], ColumnRole::Genotype);
  EXPECT_EQ(options.delimiter, ';');
  EXPECT_EQ(options.referenceYear, 2020);
  EXPECT_EQ(options.missingCodes, (StringArray{"x", "-1"}));
}

// Roles that cannot convert keep the preview open with the reason under the
// grid; once mended, Import accepts.
TEST_F(ImportWindows, PreviewStaysOpenWhileTheRolesDoNotConvert) {
  std::ofstream(Path("fish.csv")) << kFish;
  ImportOptions options;
  SourceTable table = ReadSourceTable(Path("fish.csv"), options);
  ASSERT_EQ(table.roles[5], ColumnRole::Allele);  // weight, guessed an allele: L2_b has no partner
  QString shown;
  bool stillOpen = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QPushButton* import = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    import->click();
    // click() returns after its handler has run, so this sees the outcome of the refused attempt.
    // The message is copied now because the dialog is gone by the time the test compares it.
    stillOpen = dialog->isVisible();
    shown = dialog->findChild<QLabel*>("ImportError")->text();
    // Role6 is column 5, the weight. Without it four allele columns remain, which make two whole
    // pairs, and the second click goes through.
    dialog->findChild<QComboBox*>("Role6")->setCurrentText("ignore");
    import->click();
  });
  std::optional<ImportedData> converted;
  EXPECT_TRUE(ShowImportPreview(nullptr, table, options, converted));
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(shown.contains("without its partner")) << shown.toStdString();
  EXPECT_EQ(table.roles[5], ColumnRole::Ignore);
  // The conversion that passed comes back for the command, which keeps it.
  ASSERT_TRUE(converted.has_value());
  // Converting the mended table again must give as many records as the conversion handed back.
  EXPECT_EQ(converted->layout.recordCount, ConvertSourceTable(table, options).layout.recordCount);
}

}  // namespace
}  // namespace tav::test

namespace tav::test {
namespace {

// The three formats imported through the windows and run: the single
// estimate is the one the batch cases expect from the same files.
TEST_F(ImportWindows, EachFormatImportsAndRunsTheJobThroughTheWindows) {
  const struct {
    const char* folder;
    const char* file;
  } cases[] = {{"import_csv", "fish.csv"}, {"import_franz", "fish.dat"}, {"import_genepop", "fish.gen"}};
  for (const auto& c : cases) {
    const std::string source = std::string(TAVOLIN_SOURCE_DIR) + "/tests/batch/cases/" + c.folder + "/";
    form1_.reset();  // the frame refers to the state it was made with
    state_ = std::make_unique<AppState>();
    Dialogs d = dialogs_.Make();
    d.reviewImport = [](QWidget*, SourceTable& table, ImportOptions&, std::optional<ImportedData>&) {
      // Found by name instead of by position, since the three formats need not place it alike; a
      // table without such a column is left as it is.
      for (size_t col = 0; col < table.header.size(); ++col)
        if (table.header[col] == "weight") SetColumnRole(table, static_cast<int>(col), ColumnRole::Ignore);
      return true;
    };
    form1_ = std::make_unique<TForm1>(*state_, d);
    dialogs_.answers.push_back(source + c.file);
    Find<QPushButton>(form1_->Form4(), "ImportButton")->click();
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].text;
    state_->job.inference = InferenceType::SingleEstimate;
    state_->job.memoSummary = false;
    // A name of its own for each format keeps the result files apart in the shared test folder, so
    // a later round finds no earlier results under its name.
    state_->job.jobName = std::string("IMPORTED_") + c.folder;
    if (std::string(c.folder) == "import_csv")
      state_->job.statistics.distance = state_->job.statistics.offspring = true;
    form1_->Go();
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].text << dialogs_.messages[0].detail;
    // Binary mode keeps line endings as they are, so the comparison is byte for byte. A file that
    // cannot be opened reads as an empty string.
    auto read = [](const std::string& path) {
      std::ifstream in(path, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read(Path(std::string("IMPORTED_") + c.folder + "_COM.txt")), read(source + "expected/IMPORTED_COM.txt"))
        << c.folder;
    // The mismatch plot names the loci as the file did.
    auto* mismatches = Find<QChartView>(form1_->Results(), "MismatchPlot");
    auto* loci = qobject_cast<QBarCategoryAxis*>(mismatches->chart()->axes(Qt::Horizontal).first());
    ASSERT_NE(loci, nullptr);
    // Checked before at(0) is read. Axis categories count from 0 and locus names from 1, so
    // category 0 belongs to locusNames[1].
    ASSERT_EQ(static_cast<int>(loci->count()), Count(state_->locusNames)) << c.folder;
    EXPECT_EQ(loci->at(0).toStdString(), state_->locusNames[1]) << c.folder;
  }
}

}  // namespace
}  // namespace tav::test
