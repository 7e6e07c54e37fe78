// A whole job through the windows against tavolin-batch, and the windows
// while a sampler runs: a second Go refused, a close ending the program.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <regex>
#include <stdexcept>

#include "app_test.h"
#include "core/errors.h"
#include "core/generator.h"
#include "core/text.h"

namespace tav::test {
namespace {

bool IsPlaceholder(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::logic_error& e) {
    return std::string(e.what()) == "This command is not available yet";
  } catch (const std::exception&) {}
  return false;
}

// False while the synthetic frequencies, the simulation or the job are still
// placeholders on this branch.
bool JobCommandsBuilt() {
  class NoDialogs : public FrontEnd {
    std::optional<std::string> ChooseOpenFile() override { return std::nullopt; }
    std::optional<std::string> ChooseSaveFile(const std::string&, const std::string&) override { return std::nullopt; }
  } none;
  AppState state;
  return !IsPlaceholder([&] { AddSyntheticFrequencies(state); }) &&
         !IsPlaceholder([&] { SimulateGeneticData(state); }) && !IsPlaceholder([&] { Button1Click(state, none); });
}

using Settings = std::vector<std::pair<std::string, std::string>>;

// The example's columns, as a user ticks them.
const Settings kExampleLayout = {
    {"useId", "true"},  {"idColumn", "1"},  {"usePedigree", "true"}, {"pedigreeColumn", "2"}, {"useAge", "true"},
    {"ageColumn", "4"}, {"useSex", "true"}, {"sexColumn", "5"},      {"useGroup", "true"},    {"groupColumn", "6"}};

// Every kind of job, small enough for a unit test.
struct JobKind {
  const char* name;
  Settings settings;
};
const Settings kShortChain = {{"totalTransitions", "20"}, {"burnInTransitions", "1"}, {"totalInSample", "100"}};
Settings With(Settings a, const Settings& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const JobKind kJobKinds[] = {
    {"posterior, every statistic",
     {{"posteriorSampleSize", "50"},
      {"fitness", "true"},
      {"descendants", "true"},
      {"offspring", "true"},
      {"distance", "true"}}},
    {"single estimate", {{"inference", "SingleEstimate"}}},
    {"edge code", {{"prior", "EdgeCode"}, {"posteriorSampleSize", "50"}}},
    {"block code chain", With({{"frequencySource", "FrequencyTable"}, {"prior", "BlockCode"}}, kShortChain)},
    {"MDL chain", With({{"model", "MDL"}}, kShortChain)},
};

class Job : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    if (!JobCommandsBuilt()) GTEST_SKIP() << "the job is not built on this branch yet";
  }
  // Sets a setting as a user does: typing, ticking, clicking an item.
  void SetThroughWindow(const std::string& name, const std::string& value) {
    const SettingKey* key = FindSetting(name);
    ASSERT_NE(key, nullptr) << name;
    QWidget* form = key->window == "Form2" ? static_cast<QWidget*>(form1_->Form2()) : form1_->Form4();
    QWidget* w = Find(form, key->control.c_str());
    ASSERT_TRUE(w && w->isEnabled()) << name;
    if (key->kind == SettingKind::Text) {
      Type(form, key->control.c_str(), QString::fromStdString(value));
    } else if (key->kind == SettingKind::Box) {
      auto* box = qobject_cast<QCheckBox*>(w);
      if (box->isChecked() != (value == "true")) box->click();
    } else {
      auto* group = qobject_cast<RadioGroup*>(w);
      const int offset = static_cast<int>(key->items.size() - group->Items().size());
      const auto item = std::find(key->items.begin(), key->items.end(), value) - key->items.begin();
      group->findChildren<QRadioButton*>()[static_cast<int>(item) - offset]->click();
    }
    EXPECT_EQ(SettingValue(*state_, *key), value) << name;
  }
  // Open the example, tick its columns, synthesise frequencies, simulate, set
  // the job: through the windows and, for the same steps, a batch script.
  std::string PrepareJob(const Settings& job) {
    std::string script = "open-data " + ExamplePath() + "\n";
    dialogs_.answers = {ExamplePath()};
    Find<QPushButton>(form1_->Form4(), "Button1")->click();
    for (const auto& [key, value] : kExampleLayout) {
      SetThroughWindow(key, value);
      script += "set " + key + " " + value + "\n";
    }
    Find<QPushButton>(form1_->Form4(), "Button6")->click();
    Find<QPushButton>(form1_->Form4(), "Button4")->click();
    script += "add-synthetic\nsimulate\n";
    for (const auto& [key, value] : job) {
      SetThroughWindow(key, value);
      script += "set " + key + " " + value + "\n";
    }
    return script + "go\n";
  }
  // Runs SCRIPT with tavolin-batch in the folder batch/ of the test's folder.
  ::testing::AssertionResult RunBatch(const std::string& script) {
    std::filesystem::create_directory(dir_ / "batch");
    std::ofstream(dir_ / "batch" / "script.tav") << script;
    const std::string command = "cd '" + (dir_ / "batch").string() + "' && '" + TAVOLIN_BATCH_EXE +
                                "' script.tav > stdout.txt 2> stderr.txt";
    if (std::system(command.c_str()) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << FileText(Path("batch/stderr.txt"));
  }
  QPushButton* Go() { return Find<QPushButton>(form1_->Form2(), "Button1"); }
  int JobsStarted() {
    int n = 0;
    for (const auto& line : MemoLines()) n += line.rfind("Begin job at ", 0) == 0;
    return n;
  }
};

TEST_F(Job, EveryKindOfJobThroughTheWindowsWritesTheFilesOfTheBatchRunner) {
  std::string notBuilt;  // kinds whose sampler is still a placeholder here
  for (const JobKind& kind : kJobKinds) {
    SCOPED_TRACE(kind.name);
    TearDown();
    SetUp();
    const std::string script = PrepareJob(kind.settings);
    Go()->click();
    if (dialogs_.messages.size() == 1 && dialogs_.messages[0].detail.find("not available yet") != std::string::npos) {
      notBuilt += std::string(notBuilt.empty() ? "" : ", ") + kind.name;
      continue;
    }
    for (const auto& m : dialogs_.messages) ADD_FAILURE() << m.title << ": " << m.text << " / " << m.detail;
    EXPECT_EQ(JobsStarted(), 1);
    EXPECT_TRUE(Go()->isEnabled());

    ASSERT_TRUE(RunBatch(script));
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "batch")) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("JOBNAME_", 0) != 0) continue;
      ++compared;
      ASSERT_TRUE(std::filesystem::exists(Path(name))) << name;
      EXPECT_EQ(FileText(Path(name)), FileText(entry.path().string())) << name;
    }
    EXPECT_GE(compared, 2);
    EXPECT_FALSE(FileText(Path("JOBNAME_SCO.txt")).empty());
  }
  if (!notBuilt.empty()) GTEST_SKIP() << "not built on this branch yet: " << notBuilt;
}

TEST_F(Job, TheHiddenSiblingPageRunsItsSearchLikeTheBatchRunner) {
  std::string script = PrepareJob({{"siblingsByGroup", "true"},
                                   {"siblingsToMemo", "true"},
                                   {"siblingsToFile", "true"},
                                   {"siblingsFilePunctuateGroups", "true"}});
  script.replace(script.rfind("go\n"), 3, "siblings groups.txt\n");
  dialogs_.answers = {Path("groups")};
  Find<QPushButton>(form1_->Form2(), "Button2")->click();
  for (const auto& m : dialogs_.messages) ADD_FAILURE() << m.title << ": " << m.text << " / " << m.detail;
  EXPECT_EQ(dialogs_.asked.back(), "save Save Output Text txt");

  ASSERT_TRUE(RunBatch(script));
  EXPECT_FALSE(FileText(Path("groups.txt")).empty());
  EXPECT_EQ(FileText(Path("groups.txt")), FileText(Path("batch/groups.txt")));
}

// A search of one cohort of 300 at four loci on one thread, seconds of work:
// the sibling page's Stop ends it at its next progress report.
TEST_F(Job, TheSiblingPageStopEndsTheSearch) {
  dialogs_.answers = {ExamplePath()};
  Find<QPushButton>(form1_->Form4(), "Button1")->click();
  for (const auto& [key, value] : kExampleLayout) SetThroughWindow(key, value);
  SetThroughWindow("syntheticLoci", "4");
  Find<QPushButton>(form1_->Form4(), "Button6")->click();
  Find<QPushButton>(form1_->Form4(), "Button4")->click();
  SetThroughWindow("siblingsToMemo", "true");
  SetThroughWindow("threads", "1");
  QPushButton* stop = Find<QPushButton>(form1_->Form2(), "SiblingStopButton");
  EXPECT_FALSE(stop->isEnabled());
  bool pressed = false;
  QTimer timer;
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (pressed || !state_->searchRunning) return;
    pressed = true;
    EXPECT_TRUE(stop->isEnabled());
    stop->click();
  });
  timer.start();
  Find<QPushButton>(form1_->Form2(), "Button2")->click();
  timer.stop();
  ASSERT_TRUE(pressed);
  for (const auto& m : dialogs_.messages) ADD_FAILURE() << m.title << ": " << m.text << " / " << m.detail;
  EXPECT_EQ(MemoLines().back(), "Sibling search stopped after 0 of 1 cohorts.");
  EXPECT_EQ(form1_->statusBar()->currentMessage().toStdString(), MemoLines().back());
  EXPECT_FALSE(state_->searchRunning);
  EXPECT_FALSE(stop->isEnabled());
}

TEST_F(Job, ASecondGoIsRefusedWhileTheSamplerRuns) {
  PrepareJob({{"posteriorSampleSize", "400"}});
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
  const Settings samplers[] = {{{"posteriorSampleSize", "400"}}, With({{"model", "MDL"}}, kShortChain)};
  for (const Settings& sampler : samplers) {
    SCOPED_TRACE(sampler[0].first);
    TearDown();
    SetUp();
    PrepareJob(sampler);
    QTimer::singleShot(0, form1_.get(), [&] { form1_->close(); });
    Go()->click();
    EXPECT_TRUE(form1_->QuitRequested());
    EXPECT_FALSE(form1_->isVisible());
    EXPECT_FALSE(state_->jobRunning);
    EXPECT_TRUE(dialogs_.messages.empty());  // no box while the program ends
    EXPECT_TRUE(std::filesystem::exists(Path("JOBNAME_COM.txt")));
    // Ended at the sampler's first event processing, not run to its end.
    EXPECT_EQ(JobsStarted(), 1);
    EXPECT_NE(state_->completion.rfind("100", 0), 0u) << state_->completion;
  }
}

// The stage the state's "Completion" field shows: the samplers' own "N%", or
// the stage and its percentage outside them.
std::string StageOf(const std::string& completion) {
  if (!completion.empty() && std::isdigit(static_cast<unsigned char>(completion[0]))) return kSamplingStage;
  return completion.substr(0, completion.rfind(' '));
}

long Lines(const std::string& text) { return static_cast<long>(std::count(text.begin(), text.end(), '\n')); }

TEST_F(Job, StopInEachStageEndsTheJobWithEveryFileAtTheSampleCountOfItsMemoLine) {
  enum class Press { Button, Twice, Esc, ThenClose };
  const struct {
    const char* stage;
    Press press;
  } cases[] = {{"Candidate lists", Press::Button},
               {kSamplingStage, Press::Twice},
               {"Writing files", Press::Esc},
               {"Summary", Press::Button},
               {kSamplingStage, Press::ThenClose}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    TearDown();
    SetUp();
    PrepareJob({{"posteriorSampleSize", "400"}, {"bufferSize", "7"}});
    QPushButton* stop = Find<QPushButton>(form1_->Form2(), "StopButton");
    EXPECT_FALSE(stop->isEnabled());
    bool pressed = false;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (pressed || StageOf(state_->completion) != c.stage) return;
      pressed = true;
      EXPECT_TRUE(stop->isEnabled());
      if (c.press == Press::Esc) {
        QTest::keyClick(form1_->Form2(), Qt::Key_Escape);
      } else {
        stop->click();
      }
      if (c.press == Press::Twice) stop->click();
      EXPECT_EQ(form1_->statusBar()->currentMessage(), kStopping);
      if (c.press == Press::ThenClose) form1_->close();
    });
    timer.start();
    Go()->click();
    timer.stop();
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_FALSE(state_->jobRunning);
    const std::string& last = MemoLines().back();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(last, m, std::regex("Job stopped at \\S+ on \\S+ after (\\d+)( of 400)? samples\\.")))
        << last;
    const long samples = std::stol(m[1]);
    const long n = std::stol(state_->layout.recordCount);
    EXPECT_EQ(Lines(FileText(Path("JOBNAME_SCO.txt"))), samples);
    EXPECT_EQ(Lines(FileText(Path("JOBNAME_COM.txt"))), 2 * n * samples);
    if (c.press == Press::ThenClose) {
      EXPECT_FALSE(form1_->isVisible());
      continue;
    }
    // No sample before the sampler, every sample once it has ended.
    const std::string stage = c.stage;
    if (stage == kSamplingStage) {
      EXPECT_LT(samples, 400);
    } else {
      EXPECT_EQ(samples, stage == "Candidate lists" ? 0 : 400);
    }
    EXPECT_EQ(form1_->statusBar()->currentMessage().toStdString(), last);
    EXPECT_TRUE(Go()->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    // Ready for the next job, which runs to its end.
    Go()->click();
    EXPECT_EQ(JobsStarted(), 2);
    EXPECT_EQ(MemoLines().back().rfind("Elapsed time = ", 0), 0u);
    EXPECT_EQ(Lines(FileText(Path("JOBNAME_SCO.txt"))), 400);
  }
}

// A job as the windows see one: the running flag for its whole run, the
// completion text with its event processing a hundred times, each a sample
// boundary where a stop request ends it with a memo line, the catch-all that
// turns any failure into a JobError. FAILAT > 0 fails at that percentage.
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
        StopAtRequest(s, ProgressReport{kSamplingStage, i / 100.0});
      }
    } catch (const EJobStopped& e) {
      s.jobRunning = false;
      s.memo.Append("Job " + std::string(e.what()) + " after " + s.completion + " of 100 samples.");
      throw EJobStopped(s.memo.Lines().back());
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
    form1_->Go();                                                           // a click that got through anyway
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

namespace tav::test {
namespace {

// A population of 20,000 in five yearly cohorts, 10 loci of 10 alleles
// dropped from two parents one to four years older, sexes alternating; one
// allele in fifty miscalled. Columns: ID, age, sex, then the alleles.
std::string WriteLargePopulation(const std::string& path) {
  constexpr int kCohort = 4000, kCohorts = 5, kLoci = 10;
  UniformGenerator g;
  auto pick = [&](int count) { return static_cast<int>(g.Draw() * count); };
  std::vector<std::vector<int>> alleles(kCohort * kCohorts + 1, std::vector<int>(2 * kLoci));
  std::ofstream out(path, std::ios::binary);
  for (int i = 1; i <= kCohort * kCohorts; ++i) {
    const int cohort = (i - 1) / kCohort;  // 0: the oldest
    for (int c = 0; c < 2 * kLoci; ++c) {
      const int older = cohort * kCohort;
      const int parent = 1 + pick(std::max(1, older));
      alleles[i][c] = cohort == 0 ? 1 + pick(10) : alleles[parent][(c & ~1) + pick(2)];
      if (g.Draw() < 0.02) alleles[i][c] = 1 + pick(10);
    }
    out << i << ' ' << (kCohorts - 1 - cohort) << ' ' << (i % 2 ? 'm' : 'f');
    for (const int a : alleles[i]) out << ' ' << a;
    out << "\r\n";
  }
  return path;
}

// A long job of 20,000 individuals in the windows: the event loop gets a
// turn often in every stage (lists, single estimate, files, summary, and
// the sampler of a second job). A 5 ms timer counts the turns; the longest
// gap between two turns stays well below half a second (progress comes every
// 40 ms; the margin is for a busy machine).
TEST_F(Job, LongJobKeepsTheWindowResponsiveInEveryStage) {
  dialogs_.answers = {WriteLargePopulation(Path("large.dat"))};
  Find<QPushButton>(form1_->Form4(), "Button1")->click();
  const Settings layout = {{"useId", "true"},
                           {"idColumn", "1"},
                           {"useAge", "true"},
                           {"ageColumn", "2"},
                           {"useSex", "true"},
                           {"sexColumn", "3"},
                           {"useGenotypes", "true"},
                           {"firstGenotypeColumn", "4"},
                           {"lastGenotypeColumn", "23"},
                           {"ageDifferenceMax", "4"},
                           {"useSexData", "true"},
                           {"maxMiscall", "1"},
                           {"maxCombined", "1"},
                           {"inference", "SingleEstimate"},
                           {"fitness", "true"},
                           {"descendants", "true"},
                           {"offspring", "true"},
                           {"resultTables", "false"},
                           {"threads", "1"}};  // one thread: the lists take longest
  for (const auto& [key, value] : layout) SetThroughWindow(key, value);
  using Clock = std::chrono::steady_clock;
  std::map<std::string, int> turns;  // per stage shown in Completion
  Clock::time_point last;
  double longest = 0;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const Clock::time_point now = Clock::now();
    if (state_->jobRunning) {
      longest = std::max(longest, std::chrono::duration<double>(now - last).count());
      turns[StageOf(state_->completion)] += 1;
    }
    last = now;
  });
  for (const char* posterior : {"false", "true"}) {
    SCOPED_TRACE(posterior);
    if (std::string(posterior) == "true") {
      SetThroughWindow("inference", "SampleFromPosterior");
      SetThroughWindow("posteriorSampleSize", "300");
    }
    timer.start();
    last = Clock::now();
    Go()->click();
    timer.stop();
    for (const auto& m : dialogs_.messages) ADD_FAILURE() << m.title << ": " << m.text << " / " << m.detail;
  }
  EXPECT_EQ(JobsStarted(), 2);
  // The short stages may pass between two timer turns; the long ones not.
  EXPECT_GT(turns["Candidate lists"], 4);
  EXPECT_GT(turns[kSamplingStage], 4);
  EXPECT_LT(longest, 0.4) << "seconds without an event-loop turn";
}

}  // namespace
}  // namespace tav::test
