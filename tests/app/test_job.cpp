// A whole job through the windows against tavolin-batch, and the windows
// while a sampler runs: a second Go refused, a close ending the program.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <stdexcept>

#include "app_test.h"

namespace tav::test {
namespace {

// False while the simulation or the job are still placeholders on this branch.
bool JobCommandsBuilt() {
  class NoDialogs : public FrontEnd {
    std::optional<std::string> ChooseOpenFile() override { return std::nullopt; }
    std::optional<std::string> ChooseSaveFile(const std::string&, const std::string&) override { return std::nullopt; }
  } none;
  AppState state;
  try {
    AddSyntheticFrequencies(state);
    SimulateGeneticData(state);
  } catch (const std::logic_error&) {
    return false;
  } catch (const std::exception&) {
  }
  try {
    Button1Click(state, none);
  } catch (const std::logic_error&) {
    return false;
  } catch (const std::exception&) {
  }
  return true;
}

// The same settings as the windows' clicks below, for tavolin-batch.
std::string BatchScript(const std::string& sampleSize) {
  return "open-data " + ExamplePath() +
         "\nset useId true\nset idColumn 1\nset usePedigree true\nset pedigreeColumn 2\n"
         "set useAge true\nset ageColumn 4\nset useSex true\nset sexColumn 5\n"
         "add-synthetic\nsimulate\nset posteriorSampleSize " +
         sampleSize + "\ngo\n";
}

class Job : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    if (!JobCommandsBuilt()) GTEST_SKIP() << "the job is not built on this branch yet";
  }
  void Tick(const char* box, const char* edit, const char* column) {
    Find<QCheckBox>(form1_->Form4(), box)->click();
    Type(form1_->Form4(), edit, column);
  }
  // Open the example, tick its columns, synthesise frequencies, simulate.
  void PrepareJob(const QString& sampleSize) {
    dialogs_.answers = {ExamplePath()};
    Find<QPushButton>(form1_->Form4(), "Button1")->click();
    Tick("CheckBox8", "Edit26", "1");
    Tick("CheckBox1", "Edit13", "2");
    Tick("CheckBox2", "Edit14", "4");
    Tick("CheckBox3", "Edit15", "5");
    Find<QPushButton>(form1_->Form4(), "Button6")->click();
    Find<QPushButton>(form1_->Form4(), "Button4")->click();
    Type(form1_->Form2(), "Edit2", sampleSize);
  }
  QPushButton* Go() { return Find<QPushButton>(form1_->Form2(), "Button1"); }
  int JobsStarted() {
    int n = 0;
    for (const auto& line : MemoLines()) n += line.rfind("Begin job at ", 0) == 0;
    return n;
  }
};

TEST_F(Job, AJobThroughTheWindowsWritesTheFilesOfTheBatchRunner) {
  PrepareJob("50");
  Go()->click();
  for (const auto& m : dialogs_.messages) ADD_FAILURE() << m.title << ": " << m.text << " / " << m.detail;
  std::filesystem::create_directory(dir_ / "batch");
  std::ofstream(dir_ / "batch" / "job.tav") << BatchScript("50");
  const std::string command = "cd '" + (dir_ / "batch").string() + "' && '" + TAVOLIN_BATCH_EXE +
                              "' job.tav > stdout.txt 2> stderr.txt";
  ASSERT_EQ(std::system(command.c_str()), 0) << FileText(Path("batch/stderr.txt"));
  for (const char* file : {"JOBNAME_COM.txt", "JOBNAME_SCO.txt"}) {
    const std::string windows = FileText(Path(file));
    EXPECT_FALSE(windows.empty()) << file;
    EXPECT_EQ(windows, FileText(Path(std::string("batch/") + file))) << file;
  }
  EXPECT_EQ(JobsStarted(), 1);
  EXPECT_TRUE(Go()->isEnabled());
}

TEST_F(Job, ASecondGoIsRefusedWhileTheSamplerRuns) {
  PrepareJob("400");
  bool sawJob = false;
  QTimer::singleShot(0, form1_.get(), [&] {
    sawJob = state_->jobRunning;
    EXPECT_EQ(Find<QLineEdit>(form1_->Form2(), "Edit11")->text().toStdString(), state_->completion);
    EXPECT_FALSE(Go()->isEnabled());
    EXPECT_EQ(Go()->toolTip(), kGoRefused);
    form1_->Go();  // as a click that got through: refused
    EXPECT_EQ(form1_->statusBar()->currentMessage(), kGoRefused);
    EXPECT_EQ(JobsStarted(), 1);
  });
  Go()->click();
  EXPECT_TRUE(sawJob) << "the sampler let no events run";
  EXPECT_EQ(JobsStarted(), 1);
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_TRUE(Go()->isEnabled());
  EXPECT_FALSE(state_->jobRunning);
  // The field keeps the sampler's last text after the job.
  EXPECT_NE(state_->completion, "0");
  EXPECT_EQ(Find<QLineEdit>(form1_->Form2(), "Edit11")->text().toStdString(), state_->completion);
}

TEST_F(Job, ClosingTheFrameDuringAJobEndsItAndCloses) {
  PrepareJob("400");
  QTimer::singleShot(0, form1_.get(), [&] { form1_->close(); });
  Go()->click();
  EXPECT_TRUE(form1_->QuitRequested());
  EXPECT_FALSE(form1_->isVisible());
  EXPECT_FALSE(state_->jobRunning);
  EXPECT_TRUE(dialogs_.messages.empty());  // no box while the program ends
  EXPECT_TRUE(std::filesystem::exists(Path("JOBNAME_COM.txt")));
}

// A job as the windows see one: the running flag for its whole run, the
// completion text with its event processing a hundred times, the catch-all
// that turns any failure into a JobError. FAILAT > 0 fails at that percentage.
Command ScriptedJob(int failAt = 0) {
  return [failAt](AppState& s, FrontEnd& f) {
    if (s.jobRunning) throw std::logic_error("a job is running");
    s.jobRunning = true;
    s.memo.Append("Begin job at 12:00:00 on 01/01/2027.");
    try {
      for (int i = 1; i <= 100; ++i) {
        if (i == failAt) throw EInvalidInt("'x' is not a valid integer value");
        s.completion = IntToStr(i);
        f.ShowCompletion(s.completion);
      }
    } catch (const std::exception& e) {
      s.jobRunning = false;
      throw JobError("Could not complete job", e.what());
    }
    s.jobRunning = false;
  };
}

class WhileAJobRuns : public Job {
 protected:
  void SetUp() override { AppTest::SetUp(); }
};

TEST_F(WhileAJobRuns, GoIsDisabledAndASecondGoRefused) {
  form1_->SetJobCommand(ScriptedJob());
  int timerFired = 0;
  QTimer::singleShot(0, form1_.get(), [&] {
    ++timerFired;
    EXPECT_TRUE(state_->jobRunning);
    EXPECT_FALSE(Go()->isEnabled());
    EXPECT_EQ(Go()->toolTip(), kGoRefused);
    EXPECT_EQ(Find<QLineEdit>(form1_->Form2(), "Edit11")->text().toStdString(), state_->completion);
    EXPECT_EQ(MemoLines().back(), "Begin job at 12:00:00 on 01/01/2027.");  // the memo shows at once
    form1_->Go();  // a click that got through anyway
    EXPECT_EQ(form1_->statusBar()->currentMessage(), kGoRefused);
  });
  Go()->click();
  EXPECT_EQ(timerFired, 1);
  EXPECT_EQ(JobsStarted(), 1);
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_TRUE(Go()->isEnabled());
  EXPECT_EQ(Go()->toolTip(), "");
  EXPECT_EQ(Find<QLineEdit>(form1_->Form2(), "Edit11")->text(), "100");
}

TEST_F(WhileAJobRuns, ClosingTheFrameEndsTheJobWithoutABoxAndCloses) {
  form1_->SetJobCommand(ScriptedJob());
  QTimer::singleShot(0, form1_.get(), [&] {
    form1_->close();
    EXPECT_TRUE(form1_->isVisible());  // not while the job is on the stack
  });
  Go()->click();
  EXPECT_TRUE(form1_->QuitRequested());
  EXPECT_FALSE(form1_->isVisible());
  EXPECT_FALSE(state_->jobRunning);
  EXPECT_EQ(state_->completion, "1");  // ended at the first event processing
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(WhileAJobRuns, AJobFailureShowsTheJobMessageWithItsCause) {
  form1_->SetJobCommand(ScriptedJob(3));
  Go()->click();
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0].title, "Error");
  EXPECT_EQ(dialogs_.messages[0].text, "Could not complete job");
  EXPECT_EQ(dialogs_.messages[0].detail, "'x' is not a valid integer value");
  EXPECT_EQ(Find<QLineEdit>(form1_->Form2(), "Edit11")->text(), "2");  // stays as the job left it
  EXPECT_TRUE(Go()->isEnabled());
}

}  // namespace
}  // namespace tav::test
