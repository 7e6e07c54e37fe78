// The data window's Marker Statistics tab and the SNP checks of Check Data.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <fstream>
#include <sstream>

#include "app_test.h"

namespace tav::test {
namespace {

class MarkerWindows : public AppTest {
 protected:
  // The assertion on the last line ends only this helper, not the calling test, so after a failed
  // import the test runs on and reports further failures of its own.
  void Import(const std::string& path) {
    dialogs_.answers.push_back(path);
    Find<QPushButton>(form1_->Form4(), "ImportButton")->click();
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].text;
  }
};

TEST_F(MarkerWindows, TabShowsTheTableAndSavesTheCommandsCsv) {
  Import(std::string(TAVOLIN_FIXTURES) + "/markers.csv");
  Find<QPushButton>(form1_->Form4(), "MarkerStatisticsButton")->click();
  auto* table = Find<QTableWidget>(form1_->Form4(), "MarkerTable");
  ASSERT_EQ(table->rowCount(), 7);  // five loci and the two combined rows
  EXPECT_EQ(table->columnCount(), 14) << "no mismatch columns before a job";
  EXPECT_EQ(table->horizontalHeaderItem(11)->text(), "HWE p");
  // Rows 0 to 4 are the five loci in file order and rows 5 and 6 the combined ones, so row 2 is
  // the third locus.
  EXPECT_EQ(table->item(2, 0)->text(), "C");
  EXPECT_EQ(table->item(2, 12)->text(), "Monte Carlo");
  EXPECT_EQ(table->item(6, 0)->text(), "combined non-exclusion");
  EXPECT_TRUE(Find<QLabel>(form1_->Form4(), "MarkerSummary")->text().startsWith("Marker statistics: 5 loci"));

  // The answer has no extension, yet the file is read back as markers.csv, so saving has to add
  // it.
  dialogs_.answers.push_back(Path("markers"));
  Find<QPushButton>(form1_->Form4(), "MarkerSaveButton")->click();
  ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].text;
  // Binary mode keeps the line ends as written, since the search below needs the carriage return
  // before the row of C.
  std::ifstream in(Path("markers.csv"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().substr(0, 15), "locus,alleles,t");
  EXPECT_NE(text.str().find("\r\nC,3,17,"), std::string::npos);
}

TEST_F(MarkerWindows, CheckDataNamesDuplicateSamples) {
  Import(std::string(TAVOLIN_SOURCE_DIR) + "/tests/batch/cases/snp_checks_filters/snp.csv");
  Find<QPushButton>(form1_->Form4(), "CheckButton")->click();
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_NE(dialogs_.messages[0].text.find("S03 and S11 (24 of 24 SNPs typed in both alike)"), std::string::npos)
      << dialogs_.messages[0].text;
}

// The preview takes the import filters; a share outside 0..1 keeps it open.
TEST_F(MarkerWindows, PreviewTakesTheSnpFilters) {
  ImportOptions options;
  SourceTable table =
      ReadSourceTable(std::string(TAVOLIN_SOURCE_DIR) + "/tests/batch/cases/snp_checks_filters/snp.csv", options);
  QString refused;
  // ShowImportPreview blocks in the dialog's own event loop, so the clicks have to be queued
  // before the call. The zero timer fires once that loop runs, when the preview is the active
  // modal widget. Capturing by reference works because the test's locals outlive the call.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>("MinCallRateEdit")->setText("1.5");
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    // The message is copied now, while the refused dialog is still open, because the second Ok
    // closes it before the test can look.
    refused = dialog->findChild<QLabel*>("ImportError")->text();
    dialog->findChild<QLineEdit*>("MinCallRateEdit")->setText("0.8");
    dialog->findChild<QLineEdit*>("MinMafEdit")->setText("0.05");
    dialog->findChild<QCheckBox*>("ExcludeDuplicatesBox")->setChecked(true);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  std::optional<ImportedData> converted;
  // This returns only after the second Ok. The values checked below come back through options,
  // which the preview changes in place.
  ASSERT_TRUE(ShowImportPreview(nullptr, table, options, converted));
  EXPECT_EQ(refused, "The minimum call rate '1.5' is not a number from 0 to 1.");
  EXPECT_EQ(options.snp.minCallRate, 0.8);
  EXPECT_EQ(options.snp.minMaf, 0.05);
  EXPECT_TRUE(options.snp.excludeDuplicates);
}

}  // namespace
}  // namespace tav::test
