// What users expect of a desktop program: shortcuts and the commands behind
// them, file dialogs with filters and their own folders, geometry kept between
// runs, windows that fit the screen, a tooltip on every setting, progress in
// the status bar, the sibling page on request.
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>

#include "app_test.h"

namespace tav::test {
namespace {

// Checks the frame's desktop manners: kinds and folders of file dialogs, window geometry,
// tooltips, progress and the sibling page. QSettings carries folders and sizes from one frame to
// the next, so SetUp() empties it before AppTest::SetUp() builds the frame; in the other order a
// frame could open with an earlier test's geometry. The progress test hands the frame a command of
// its own through SetJobCommand(), which runs within the key press that starts it.
class Conventions : public AppTest {
 protected:
  void SetUp() override {
    QSettings().clear();
    AppTest::SetUp();
  }
  QPushButton* Go() { return Find<QPushButton>(form1_->Form2(), "Button1"); }
};

TEST_F(Conventions, MenuCommandsOpenTheRightKindOfFile) {
  // Two cancels follow the one real file. A cancelled dialog still records its kind, so the menu
  // and the tab's button can be compared without opening a table.
  dialogs_.answers = {ExamplePath(), std::nullopt, std::nullopt};
  Action("OpenDataFile1")->trigger();
  EXPECT_EQ(state_->layout.recordCount, "300");
  Action("OpenFrequencyFile1")->trigger();
  Find<QPushButton>(form1_->Form4(), "Button3")->click();  // the tab's own button
  EXPECT_EQ(dialogs_.openKinds,
            (std::vector<FileKind>{FileKind::DataTable, FileKind::FrequencyTable, FileKind::FrequencyTable}));
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(Conventions, EachKindOfFileHasItsFiltersAndItsOwnLastFolder) {
  const struct {
    FileKind kind;
    const char* first;
  } kinds[] = {{FileKind::DataTable, "Data tables (*.dat *.txt *.csv *.tsv *.gen)"},
               {FileKind::FrequencyTable, "Frequency tables (*.txt *.frq *.dat)"},
               {FileKind::Text, "Text files (*.txt)"},
               {FileKind::Csv, "CSV files (*.csv)"}};
  for (const auto& k : kinds) {
    const QStringList filters = FileFilters(k.kind);
    EXPECT_EQ(filters.first(), k.first);
    EXPECT_EQ(filters.last(), "All Files (*)");
    EXPECT_EQ(LastFolder(k.kind), "");
  }
  EXPECT_EQ(SaveFileKind("dat"), FileKind::DataTable);
  EXPECT_EQ(SaveFileKind("txt"), FileKind::Text);
  EXPECT_EQ(SaveFileKind("csv"), FileKind::Csv);
  RememberFolder(FileKind::DataTable, QString::fromStdString(Path("table.dat")));
  // The argument is a file path and its folder is what is kept: /tmp/memo.txt gives /tmp.
  // FrequencyTable is not remembered here and so stays empty.
  RememberFolder(FileKind::Text, "/tmp/memo.txt");
  RememberFolder(FileKind::Text, "");  // a cancelled dialog forgets nothing
  EXPECT_EQ(LastFolder(FileKind::DataTable).toStdString(), dir_.string());
  EXPECT_EQ(LastFolder(FileKind::Text), "/tmp");
  EXPECT_EQ(LastFolder(FileKind::FrequencyTable), "");
}

TEST_F(Conventions, TheFrameFitsTheScreenAndGoStaysInView) {
  const QRect room = form1_->screen()->availableGeometry();
  // The designed 902 x 633 is more than the test screen (800 x 600) offers.
  ASSERT_TRUE(room.width() < 902 || room.height() < 633) << "screen too large to show the fitting";
  EXPECT_TRUE(room.contains(form1_->frameGeometry()))
      << form1_->frameGeometry().width() << "x" << form1_->frameGeometry().height();
  // Lets pending layout events run first, as the button's position on the screen is read next.
  QApplication::processEvents();
  const QRect go(Go()->mapToGlobal(QPoint(0, 0)), Go()->size());
  EXPECT_TRUE(Go()->isVisible());
  EXPECT_TRUE(room.contains(go));
  // isVisible() stays true for a button that its parents clip or scroll away, so the visible
  // region has to be checked as well.
  EXPECT_FALSE(Go()->visibleRegion().isEmpty());
}

// The first start maximises the frame; one after a close keeps its geometry.
TEST_F(Conventions, TheFrameStartsMaximisedOrWhereItWasClosed) {
  form1_.reset();
  form1_ = std::make_unique<TForm1>(*state_, dialogs_.Make());
  form1_->ShowAtStart();
  EXPECT_TRUE(form1_->isMaximized());
  form1_->showNormal();
  form1_->resize(720, 540);
  form1_->close();
  form1_.reset();
  form1_ = std::make_unique<TForm1>(*state_, dialogs_.Make());
  form1_->ShowAtStart();
  EXPECT_FALSE(form1_->isMaximized());
  EXPECT_EQ(form1_->size(), QSize(720, 540));
}

TEST_F(Conventions, TheFrameComesBackWhereItWasClosed) {
  form1_->resize(640, 420);
  form1_->move(30, 40);
  form1_->Form5()->resize(300, 150);
  form1_->close();
  const QRect closed = form1_->geometry();
  // The old frame goes before the new one is built; assigning alone would construct the new frame
  // while the old one still existed.
  form1_.reset();
  form1_ = std::make_unique<TForm1>(*state_, dialogs_.Make());
  EXPECT_EQ(form1_->size(), closed.size());
  EXPECT_EQ(form1_->Form5()->size(), QSize(300, 150));
  form1_->show();
  EXPECT_EQ(form1_->geometry(), closed);
  // The job control window is in front as designed, whatever was kept.
  EXPECT_TRUE(form1_->SubWindowOf(form1_->Form2())->isMaximized());
}

TEST_F(Conventions, EverySettingHasItsMeaningAsTooltip) {
  int shown = 0;
  for (const SettingKey& key : SettingKeys()) {
    // The cast gives both branches one pointer type, which the conditional operator needs for two
    // different form classes.
    QWidget* form = key.window == "Form2" ? static_cast<QWidget*>(form1_->Form2()) : form1_->Form4();
    auto* control = form->findChild<QWidget*>(QString::fromStdString(key.control));
    ASSERT_NE(control, nullptr) << key.key;
    const QString tip = SettingToolTip(key.key);
    EXPECT_FALSE(tip.isEmpty()) << key.key;
    if (key.kind == SettingKind::ReadOnly) continue;  // their tooltip shows the value
    EXPECT_EQ(control->toolTip(), tip) << key.key;
    for (QLabel* label : form->findChildren<QLabel*>()) {
      if (label->buddy() == control) {
        EXPECT_EQ(label->toolTip(), tip) << key.key;
      }
    }
    ++shown;
  }
  // Guards against a loop that passes because it compared almost nothing: the count covers just
  // the settings that got past the read-only check.
  EXPECT_GT(shown, 60);
  EXPECT_EQ(Find(form1_->Form2(), "Edit17")->toolTip().toStdString(),
            "Probability of an allelic dropout at one locus, used in the scores. Unit: probability. "
            "Values: number, 0 or more (at most 1).");
}

// Go by its shortcut's action: Completion starts again from "0", the status
// bar shows stage, percentage and bar while the job reports, and both go
// when it ends.
TEST_F(Conventions, ProgressInTheStatusBarFromAFreshCompletion) {
  state_->completion = "100";
  std::string atStart;
  QString shownText;
  int shownValue = -1;
  bool barShown = false;
  form1_->SetJobCommand([&](AppState& s, FrontEnd& f) {
    atStart = s.completion;
    s.jobRunning = true;
    f.ShowProgress({"Candidate lists", 0.5});
    // The widgets are read while the command runs, because the label is emptied and the bar hidden
    // by the time keySequence() returns. The fraction 0.5 shows as 50%.
    shownText = Find<QLabel>(form1_.get(), "ProgressText")->text();
    shownValue = Find<QProgressBar>(form1_.get(), "ProgressBar")->value();
    barShown = Find<QProgressBar>(form1_.get(), "ProgressBar")->isVisible();
    s.completion = "100%";
    f.ShowProgress({kSamplingStage, 1});
    s.jobRunning = false;
  });
  // Qt delivers a shortcut to the active window, so the frame has to be activated before F5 is
  // sent.
  form1_->activateWindow();
  QApplication::setActiveWindow(form1_.get());
  QTest::keySequence(form1_.get(), QKeySequence(Qt::Key_F5));  // Go's shortcut
  EXPECT_EQ(atStart, "0");
  EXPECT_EQ(shownText, "Candidate lists 50%");
  EXPECT_EQ(shownValue, 50);
  EXPECT_TRUE(barShown);
  EXPECT_TRUE(Find<QLabel>(form1_.get(), "ProgressText")->text().isEmpty());
  EXPECT_FALSE(Find<QProgressBar>(form1_.get(), "ProgressBar")->isVisible());
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(Conventions, TheSiblingPageShowsWhenAskedFor) {
  auto* pages = Find<QTabWidget>(form1_->Form2(), "PageControl1");
  EXPECT_FALSE(pages->isTabVisible(1));
  // Puts another window in front, so that the later check proves SiblingGroups1 brought Form2
  // forward rather than found it there.
  Action("DataForm1")->trigger();
  Action("SiblingGroups1")->trigger();
  EXPECT_TRUE(pages->isTabVisible(1));
  EXPECT_EQ(pages->currentIndex(), 1);
  EXPECT_EQ(form1_->MdiArea()->activeSubWindow()->widget(), form1_->Form2());
  EXPECT_TRUE(Find<QPushButton>(form1_->Form2(), "Button2")->isVisible());
}

}  // namespace
}  // namespace tav::test
