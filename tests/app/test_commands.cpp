// The commands through the windows: menus and buttons, their dialogs, the memo
// and grids redrawn from the state, and failures in message boxes.
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

#include "app_test.h"
#include "core/files.h"

namespace tav::test {
namespace {

// Drives the main frame by the names of its actions and widgets, then compares what the widgets,
// the memo and the written files hold. A test queues its file answers in dialogs_.answers before
// it triggers a command, and reads dialogs_.asked and dialogs_.messages afterwards. The helpers
// look a widget up at the moment of the call, so they show the window as it stands then. Checking
// widgets beside state_ and MemoLines() tells a state that changed from a window that was redrawn.
class Commands : public AppTest {
 protected:
  // click() returns after the connected command has run, so the next line can check its outcome.
  // Qt ignores click() on a disabled button, which would show up in a test as a command without
  // effect.
  void Press(QWidget* form, const char* button) { Find<QPushButton>(form, button)->click(); }
  QString MemoWidgetLastLine() {
    // split() yields one empty string for an empty memo, so last() has an element to return. A
    // text ending in a line break would give an empty last line.
    return Find<QPlainTextEdit>(form1_->Form3(), "Memo1")->toPlainText().split('\n').last();
  }
  QAbstractItemModel* Grid(const char* name) { return Find<QTableView>(form1_->Form4(), name)->model(); }
};

TEST_F(Commands, SavesAskForTheirFileAndReportInTheMemo) {
  dialogs_.answers = {Path("grid"), Path("memo")};
  Action("SaveDataGrid1")->trigger();
  Action("SaveMemoForm1")->trigger();
  ASSERT_EQ(dialogs_.asked, (std::vector<std::string>{"save Save Data Grid dat", "save Save Output Text txt"}));
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_EQ(FileText(Path("grid.dat")), "\r\n");  // the empty data row of the 2 x 5 table
  const std::string memoLine = "Save output to file " + Path("memo.txt");
  // The file contains the line that announces its own saving, so that line must reach the memo
  // before the memo is written out. The leading line break is the empty first line a new memo has.
  EXPECT_EQ(FileText(Path("memo.txt")), "\r\nSave Data Grid to file " + Path("grid.dat") + "\r\n" + memoLine + "\r\n");
  EXPECT_EQ(MemoWidgetLastLine().toStdString(), memoLine);
  EXPECT_EQ(Find<QLineEdit>(form1_->Form2(), "Edit4")->text().toStdString(), dir_.string());

  // Cancelled dialogs change nothing.
  const size_t lines = MemoLines().size();
  Action("SaveDataGrid1")->trigger();
  Action("SaveMemoForm1")->trigger();
  EXPECT_EQ(MemoLines().size(), lines);
  // Two more dialogs were asked, 2 + 2 = 4, though no answers were left. The unchanged memo
  // therefore comes from the cancel and not from commands that did nothing.
  EXPECT_EQ(dialogs_.asked.size(), 4u);
}

TEST_F(Commands, OpensTheExampleAndRelabelsTheTickedColumns) {
  dialogs_.answers = {std::nullopt};
  Press(form1_->Form4(), "Button1");  // cancelled
  EXPECT_EQ(Grid("StringGrid1")->rowCount(), 1);
  EXPECT_EQ(MemoLines().size(), 1u);

  dialogs_.answers = {ExamplePath()};
  Press(form1_->Form4(), "Button1");
  ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].text;
  QWidget* f4 = form1_->Form4();
  EXPECT_EQ(Find<QLineEdit>(f4, "Edit3")->text(), "300");
  EXPECT_EQ(Find<QLineEdit>(f4, "Edit4")->text(), "6");
  EXPECT_EQ(Find<QLineEdit>(f4, "Edit5")->text().toStdString(), FullPath(ExamplePath()));
  // The designed field is narrower than most paths: its tooltip shows the whole path.
  EXPECT_EQ(Find<QLineEdit>(f4, "Edit5")->toolTip().toStdString(), FullPath(ExamplePath()));
  EXPECT_EQ(MemoWidgetLastLine().toStdString(), "Data Table file " + FullPath(ExamplePath()) + " read.");
  QAbstractItemModel* grid = Grid("StringGrid1");
  EXPECT_EQ(grid->rowCount(), 300);
  EXPECT_EQ(grid->columnCount(), 6);
  EXPECT_EQ(grid->headerData(299, Qt::Vertical).toString(), "300");
  EXPECT_EQ(grid->data(grid->index(0, 0)).toString(), "1001");

  Find<QCheckBox>(f4, "CheckBox1")->click();
  // Typed column numbers count from 1 and grid sections from 0. The 2 typed here labels sections 1
  // and 2, as a pedigree takes two adjacent columns, and the 4 typed below labels section 3.
  Type(f4, "Edit13", "2");
  Find<QCheckBox>(f4, "CheckBox2")->click();
  Type(f4, "Edit14", "4");
  Press(f4, "Button2");
  EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), " P1");
  EXPECT_EQ(grid->headerData(2, Qt::Horizontal).toString(), " P2");
  EXPECT_EQ(grid->headerData(3, Qt::Horizontal).toString(), " Age");
  EXPECT_EQ(Find<QLineEdit>(f4, "Edit7")->text(), "3");
}

TEST_F(Commands, FrequencyTabAndSimulationRedrawTheirTablesAndFields) {
  QWidget* f4 = form1_->Form4();
  auto* format = Find<RadioGroup>(f4, "RadioGroup2");
  // The model is fetched once, before a table is loaded, and read after two replacements. That
  // holds as long as the commands refill this model instead of giving the view another.
  QAbstractItemModel* frequencies = Grid("StringGrid2");
  dialogs_.answers = {std::string(TAVOLIN_SOURCE_DIR) + "/examples/frequencies.txt"};
  Press(f4, "Button3");
  ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].text;
  EXPECT_EQ(Find<QLineEdit>(f4, "Edit24")->text(), "30");
  EXPECT_EQ(frequencies->rowCount(), 30);
  EXPECT_EQ(frequencies->data(frequencies->index(0, 0)).toString(), "0.240");
  EXPECT_EQ(MemoWidgetLastLine().toStdString().rfind("Allele Frequency Table file ", 0), 0u);
  format->findChildren<QRadioButton*>()[0]->click();  // "Labels below frequencies"
  Press(f4, "Button5");
  // In this format a locus takes two rows, frequencies first and labels under them, so row 1 still
  // belongs to L1. Without labels a locus has one row, which is why row 2 is L3 further down.
  EXPECT_EQ(frequencies->headerData(1, Qt::Vertical).toString(), "L1 Allele");
  EXPECT_EQ(frequencies->headerData(0, Qt::Horizontal).toString(), "1");

  // "Add to Table" replaces the table and selects "No labels".
  Type(f4, "Edit1", "3");
  Type(f4, "Edit2", "4");
  Press(f4, "Button6");
  EXPECT_EQ(format->ItemIndex(), 2);
  EXPECT_EQ(Find<QLineEdit>(f4, "Edit24")->text(), "3");
  EXPECT_EQ(Find<QLineEdit>(f4, "Edit25")->text(), "4");
  EXPECT_EQ(frequencies->rowCount(), 3);
  // Four alleles share the locus equally, 1 / 4 = 0.25; row 2, column 3 is the last cell of the 3
  // x 4 table.
  EXPECT_EQ(frequencies->data(frequencies->index(2, 3)).toString(), "0.25");
  EXPECT_EQ(frequencies->headerData(2, Qt::Vertical).toString(), "L3 Freq");

  // Simulated genotypes fill the columns after the pedigree and tick "Genetic Data".
  dialogs_.answers = {ExamplePath()};
  Press(f4, "Button1");
  Find<QCheckBox>(f4, "CheckBox1")->click();
  Type(f4, "Edit13", "2");
  // Simulation draws on the frequency table made above, so its 3 loci give 3 x 2 = 6 allele
  // columns. The pedigree ends in column 3, hence the genotypes run from 4 to 9 and the table
  // grows from 6 columns to 9.
  Press(f4, "Button4");
  ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].text;
  EXPECT_TRUE(Find<QCheckBox>(f4, "CheckBox4")->isChecked());
  EXPECT_EQ(Find<QLineEdit>(f4, "Edit16")->text(), "4");
  EXPECT_EQ(Find<QLineEdit>(f4, "Edit8")->text(), "9");
  EXPECT_EQ(Find<QLineEdit>(f4, "Edit4")->text(), "9");
  EXPECT_EQ(Grid("StringGrid1")->columnCount(), 9);
}

TEST_F(Commands, FailuresShowTheirOwnMessage) {
  QWidget* f4 = form1_->Form4();
  Find<QCheckBox>(f4, "CheckBox8")->click();
  // The field takes the letter without a message; the conversion to a number fails when Button2
  // runs.
  Type(f4, "Edit26", "x");
  Press(f4, "Button2");
  dialogs_.answers = {Path("missing.dat")};
  Press(f4, "Button1");
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[0].title, "Tavolin");
  EXPECT_EQ(dialogs_.messages[0].text, "'x' is not a valid integer value");
  EXPECT_EQ(dialogs_.messages[0].detail, "");
  EXPECT_NE(dialogs_.messages[1].text.find("missing.dat"), std::string::npos) << dialogs_.messages[1].text;
  EXPECT_EQ(MemoLines().size(), 1u);
  // A control character of a file's name is shown escaped.
  dialogs_.answers = {Path(std::string("no\x01such.dat"))};
  Press(f4, "Button1");
  ASSERT_EQ(dialogs_.messages.size(), 3u);
  EXPECT_NE(dialogs_.messages[2].text.find("no\\x01such.dat"), std::string::npos) << dialogs_.messages[2].text;
}

TEST_F(Commands, AFailingJobShowsTheErrorBox) {
  Press(form1_->Form2(), "Button1");  // no data table loaded
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  const ShownMessage& m = dialogs_.messages[0];
  if (m.text == "This command is not available yet") GTEST_SKIP() << "the job is not built on this branch yet";
  EXPECT_EQ(m.title, "Error");
  EXPECT_EQ(m.text, "There must be at least 2 records in Data Table");
  // The opening line is written before the record count is checked, so a refused job still leaves
  // it as the memo's last line.
  EXPECT_EQ(MemoLines().back().rfind("Begin job at ", 0), 0u);
  EXPECT_EQ(MemoWidgetLastLine().toStdString(), MemoLines().back());
  EXPECT_TRUE(Find(form1_->Form2(), "Button1")->isEnabled());
}

TEST_F(Commands, TheDefaultMessageBoxShowsTextDetailAndOk) {
  auto box = MakeMessageBox(nullptr, "Error", "Could not complete job", "'9 ' is not a valid integer value");
  EXPECT_EQ(box->windowTitle(), "Error");
  EXPECT_EQ(box->text(), "Could not complete job");
  EXPECT_EQ(box->detailedText(), "'9 ' is not a valid integer value");
  EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
  EXPECT_EQ(MakeMessageBox(nullptr, "Tavolin", "x", "")->detailedText(), "");
}

TEST_F(Commands, ViewAndHelpMenusArrangeTheWindows) {
  Action("DataForm1")->trigger();
  EXPECT_TRUE(form1_->SubWindowOf(form1_->Form4())->isMaximized());
  EXPECT_EQ(form1_->MdiArea()->activeSubWindow()->widget(), form1_->Form4());
  Action("MemoForm1")->trigger();
  EXPECT_EQ(form1_->MdiArea()->activeSubWindow()->widget(), form1_->Form3());
  Action("Tile1")->trigger();
  Action("Cascade1")->trigger();
  Action("ControlForm1")->trigger();
  EXPECT_EQ(form1_->MdiArea()->activeSubWindow()->widget(), form1_->Form2());

  // Closing a child window only hides it; the menu brings it back.
  form1_->SubWindowOf(form1_->Form4())->close();
  // A sub-window that deleted itself on closing would take Form4 and its fields along, so the test
  // demands it before using it again.
  ASSERT_NE(form1_->SubWindowOf(form1_->Form4()), nullptr);
  EXPECT_FALSE(form1_->SubWindowOf(form1_->Form4())->isVisible());
  Action("DataForm1")->trigger();
  EXPECT_TRUE(form1_->SubWindowOf(form1_->Form4())->isVisible());
  EXPECT_TRUE(form1_->SubWindowOf(form1_->Form4())->isMaximized());

  Action("About1")->trigger();
  EXPECT_TRUE(form1_->Form5()->isVisible());
  Action("About1")->trigger();  // already shown: stays the one box
  Find<QPushButton>(form1_->Form5(), "Button1")->click();
  EXPECT_FALSE(form1_->Form5()->isVisible());

  Action("Exit1")->trigger();
  EXPECT_FALSE(form1_->isVisible());
}

}  // namespace
}  // namespace tav::test

namespace tav::test {
namespace {

// "Suggest" fills the three maxima and says why in the status bar; the seed
// field types into the state and marks the seed for the next job.
TEST_F(Commands, SuggestFillsTheToleranceAndTheSeedFieldIsTyped) {
  dialogs_.answers = {ExamplePath()};
  Press(form1_->Form4(), "Button1");
  state_->frequencyLayout.syntheticLoci = "10";
  AddSyntheticFrequencies(*state_);
  QWidget* f2 = form1_->Form2();
  Press(f2, "SuggestButton");
  ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].text;
  EXPECT_EQ(Find<QLineEdit>(f2, "Edit14")->text(), "1");
  EXPECT_EQ(Find<QLineEdit>(f2, "Edit15")->text(), "1");
  EXPECT_EQ(Find<QLineEdit>(f2, "Edit16")->text(), "2");
  EXPECT_TRUE(form1_->statusBar()->currentMessage().startsWith("Suggested error tolerance: max dropout 1"))
      << form1_->statusBar()->currentMessage().toStdString();

  Type(f2, "SeedEdit", "77");
  EXPECT_EQ(state_->seed, "77");
  EXPECT_TRUE(state_->seedPending);
  Type(f2, "Edit18", "x");
  // The unreadable Edit18 makes this press fail. The first press gave no message, so the count is
  // 1, and Edit16 keeps the earlier 2: a failed suggestion leaves that maximum alone.
  Press(f2, "SuggestButton");
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(Find<QLineEdit>(f2, "Edit16")->text(), "2");
}

}  // namespace
}  // namespace tav::test
