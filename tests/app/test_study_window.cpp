/*
 * Drives the simulation study window and the chain pages of the Results window through their own
 * controls, then checks what they draw and write. The fixture first puts a simulated population of
 * 48 individuals into the shared state. Tests fill fields or settings, click or trigger an action,
 * and read the outcome from chart series looked up by name, table cells, files in the test's
 * folder and the status bar. File names that a dialog will ask for are queued before the click,
 * and messages collect in dialogs_, where an unexpected one counts as a failure.
 */
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QValueAxis>
#include <QXYSeries>

#include "app_test.h"
#include "tests/state/study_population.h"

namespace tav::test {
namespace {

// The small study population (three cohorts of 16, four loci of four
// alleles), its genotypes simulated with seed 11.
class StudyWindow : public AppTest {
 protected:
  // The base set-up comes first, so that the population goes into the state which this test's
  // windows use.
  void SetUp() override {
    AppTest::SetUp();
    testing::PrepareStudyPopulation(*state_, {{"seed", "11"}});
  }
  // The cast is unchecked, so this may be used only on charts whose series are all lines or
  // scatters; a bar or area series is no QXYSeries.
  static QList<QXYSeries*> Series(QChartView* view) {
    QList<QXYSeries*> all;
    for (QAbstractSeries* s : view->chart()->series()) all << static_cast<QXYSeries*>(s);
    return all;
  }
  // Returns the first series of that name. A missing one is recorded as a failure without stopping
  // the test, and the null result lets the caller assert before using it.
  static QXYSeries* Named(QChartView* view, const QString& name) {
    for (QXYSeries* s : Series(view))
      if (s->name() == name) return s;
    ADD_FAILURE() << "no series " << name.toStdString();
    return nullptr;
  }
};

TEST_F(StudyWindow, RunsAStudyFromTheViewMenuAndPlotsAccuracyAndCalibration) {
  Action("SimulationStudy1")->trigger();
  StudyForm* study = form1_->Study();
  ASSERT_TRUE(study->isVisible());
  Type(study, "StudyReplicatesEdit", "4");
  Type(study, "StudyFolderEdit", "tiny");
  // The checks follow directly on the click, so the study has to be complete when click() returns;
  // no event loop is run here to wait for it.
  Find<QPushButton>(study, "StudyRunButton")->click();
  for (const auto& m : dialogs_.messages) ADD_FAILURE() << m.title << ": " << m.text;
  EXPECT_TRUE(std::filesystem::exists(Path("tiny/calibration.csv")));
  // Run is open again and Stop closed, which shows that the window has left its running state.
  EXPECT_TRUE(Find<QPushButton>(study, "StudyRunButton")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(study, "StudyStopButton")->isEnabled());

  auto* accuracy = Find<QChartView>(study, "StudyAccuracyPlot");
  for (const char* name : {"exactly right", "recall", "precision"}) {
    QXYSeries* s = Named(accuracy, name);
    ASSERT_NE(s, nullptr);
    // One point per replicate, with x the replicate's number counted from 1, so the point at index
    // 3 lies at x = 4. The y values are fractions and stay within 0 and 1.
    ASSERT_EQ(s->count(), 4);
    EXPECT_EQ(s->at(3).x(), 4);
    EXPECT_GE(s->at(0).y(), 0);
    EXPECT_LE(s->at(0).y(), 1);
  }
  // The replicates sit on ticks of their numbers.
  auto* x = qobject_cast<QValueAxis*>(accuracy->chart()->axes(Qt::Horizontal).first());
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->tickType(), QValueAxis::TicksDynamic);
  // With the anchor at 0 and a step of 1 the ticks fall on 1, 2, 3 and 4 wherever the axis range
  // begins.
  EXPECT_EQ(x->tickAnchor(), 0);
  EXPECT_EQ(x->tickInterval(), 1);
  auto* calibration = Find<QChartView>(study, "StudyCalibrationPlot");
  QXYSeries* diagonal = Named(calibration, "perfect calibration");
  QXYSeries* right = Named(calibration, "fraction right");
  QXYSeries* counts = Named(calibration, "assignments in the bin");
  ASSERT_TRUE(diagonal && right && counts);
  // The diagonal is a straight line, so its two end points are enough.
  EXPECT_EQ(diagonal->count(), 2);
  ASSERT_GT(right->count(), 0);
  // Both series are drawn over the same bins, so a bin with a fraction also has its count.
  EXPECT_EQ(right->count(), counts->count());
  double assignments = 0;
  for (int k = 0; k < counts->count(); ++k) assignments += counts->at(k).y();
  // Three cohorts of 16 make 48 individuals, and four replicates of them 192 assignments.
  EXPECT_EQ(assignments, 4 * 48);  // every individual of every replicate is in one bin

  // The Results window shows the same calibration.
  auto* results = Find<QChartView>(form1_->Results(), "ResultsCalibrationPlot");
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(Named(results, "fraction right")->count(), right->count());

  // A refused K: a message, the plots of the last study stay.
  Type(study, "StudyReplicatesEdit", "0");
  Find<QPushButton>(study, "StudyRunButton")->click();
  // Exactly one message also proves that the first study raised none, since the list has not been
  // cleared in between.
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(Named(Find<QChartView>(study, "StudyAccuracyPlot"), "recall")->count(), 4);
}

TEST_F(StudyWindow, ResultsShowEveryChainAfterAJobOfSeveralChains) {
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{{"useGenotypes", "true"},
                                                                                   {"firstGenotypeColumn", "6"},
                                                                                   {"lastGenotypeColumn", "13"},
                                                                                   {"prior", "BlockCode"},
                                                                                   {"totalTransitions", "4"},
                                                                                   {"burnInTransitions", "1"},
                                                                                   {"totalInSample", "20"}})
    SetSetting(*state_, *FindSetting(key), value);
  // The number of chains is typed into the job window rather than set in the state, so the next
  // check covers the field's binding as well.
  Type(form1_->Form2(), "ChainsEdit", "3");
  EXPECT_EQ(state_->job.chains, "3");
  form1_->Go();
  for (const auto& m : dialogs_.messages) ADD_FAILURE() << m.title << ": " << m.text << " / " << m.detail;
  EXPECT_TRUE(std::filesystem::exists(Path("JOBNAME_diagnostics.csv")));
  auto* table = Find<QTableWidget>(form1_->Results(), "ChainDiagnosticsTable");
  ASSERT_NE(table, nullptr);
  // Three chains give rows 0 to 2, and the row over all chains comes last at index 3.
  EXPECT_EQ(table->rowCount(), 4);
  EXPECT_EQ(table->item(3, 0)->text(), "all");
  EXPECT_FALSE(table->item(3, 7)->text().isEmpty());  // the split R-hat
  auto* traces = Find<QChartView>(form1_->Results(), "ChainTracesPlot");
  ASSERT_NE(traces, nullptr);
  ASSERT_EQ(Series(traces).size(), 3);
  // Each chain records its own full sample, so a totalInSample of 20 gives 20 points in each of
  // the three traces, not 20 shared among them.
  for (QXYSeries* s : Series(traces)) EXPECT_EQ(s->count(), 20);
}

}  // namespace
}  // namespace tav::test

namespace tav::test {
namespace {

// After a job, Suggest fills the sampled fraction in the job control window,
// a study then mimics it and says so, and Estimate Error Rates refuses with
// the count of confident assignments it found.
TEST_F(StudyWindow, SuggestFillsTheSampledFractionAndTheStudySaysItMimicsIt) {
  state_->job.resultTables = true;
  form1_->Go();
  for (const auto& m : dialogs_.messages) ADD_FAILURE() << m.title << ": " << m.text;
  Find<QPushButton>(form1_->Form2(), "SuggestButton")->click();
  const QString fraction = Find<QLineEdit>(form1_->Form2(), "SampledFractionEdit")->text();
  EXPECT_FALSE(fraction.isEmpty());
  // The field and the state have to hold the same text, not just the same number, because the
  // comparison is between strings.
  EXPECT_EQ(fraction.toStdString(), state_->sampledFraction);
  // Estimate refines it from pilot studies and shows the result in the field.
  Find<QPushButton>(form1_->Form2(), "EstimateFractionButton")->click();
  for (const auto& m : dialogs_.messages) ADD_FAILURE() << m.title << ": " << m.text;
  const QString estimated = Find<QLineEdit>(form1_->Form2(), "SampledFractionEdit")->text();
  EXPECT_EQ(estimated.toStdString(), state_->sampledFraction);
  // The estimate may lower the suggested fraction or leave it, but not raise it.
  EXPECT_LE(estimated.toDouble(), fraction.toDouble());
  EXPECT_TRUE(form1_->statusBar()->currentMessage().startsWith("Estimated sampled fraction of parents: " + estimated))
      << form1_->statusBar()->currentMessage().toStdString();
  Action("SimulationStudy1")->trigger();
  StudyForm* study = form1_->Study();
  Type(study, "StudyReplicatesEdit", "2");
  Type(study, "StudyFolderEdit", "");
  Find<QPushButton>(study, "StudyRunButton")->click();
  for (const auto& m : dialogs_.messages) ADD_FAILURE() << m.title << ": " << m.text;
  EXPECT_NE(Find<QLabel>(study, "StudySummary")->text().toStdString().find("mimicking a sampled fraction of parents"),
            std::string::npos);
  // Queued for the action that asks where to save the rates. The job still ends in one message,
  // the refusal, which names the confident assignments.
  dialogs_.answers.push_back(Path("rates.csv"));
  Action("EstimateErrors1")->trigger();
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_NE(dialogs_.messages[0].text.find("confident assignments"), std::string::npos) << dialogs_.messages[0].text;
}

}  // namespace
}  // namespace tav::test
