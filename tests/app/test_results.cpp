#include <QAbstractItemModel>
#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QValueAxis>
#include <QWheelEvent>
#include <QXYSeries>
#include <cmath>

#include "app_test.h"

namespace tav::test {
namespace {

class Results : public AppTest {
 protected:
  // A short job on the population fixture, started with Go.
  void RunJob(const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    // The answer is stored before the click because click() runs the button's handler, and with it
    // the file question, before it returns.
    dialogs_.answers = {std::string(TAVOLIN_FIXTURES) + "/population_genotypes.dat"};
    Find<QPushButton>(form1_->Form4(), "Button1")->click();
    const std::pair<std::string, std::string> layout[] = {{"useId", "true"},
                                                          {"idColumn", "1"},
                                                          {"useAge", "true"},
                                                          {"ageColumn", "4"},
                                                          {"useSex", "true"},
                                                          {"sexColumn", "5"},
                                                          {"useGenotypes", "true"},
                                                          {"firstGenotypeColumn", "7"},
                                                          {"lastGenotypeColumn", "18"},
                                                          {"useSexData", "true"},
                                                          {"posteriorSampleSize", "50"}};
    for (const auto& [k, v] : layout) SetSetting(*state_, *FindSetting(k), v);
    // The extras come after the layout, so a key named in both takes the extra value: a
    // posteriorSampleSize of 20 replaces the 50 above. FindSetting's result is dereferenced
    // directly, so each key must be a known setting.
    for (const auto& [k, v] : extra) SetSetting(*state_, *FindSetting(k), v);
    form1_->Go();
    // ADD_FAILURE records the message but does not return, so the calling test still runs its own
    // checks afterwards.
    for (const auto& m : dialogs_.messages) ADD_FAILURE() << m.title << ": " << m.text << " / " << m.detail;
  }
  ResultsForm* Form() { return form1_->Results(); }
  QAbstractItemModel* TableModel() { return Find<QTableView>(Form(), "ResultsTable")->model(); }
  // Compares the displayed header text and returns the first match, or -1 when no column has that
  // name. Callers have to check for -1 before they build an index from it.
  int ColumnOf(const QString& name) {
    QAbstractItemModel* m = TableModel();
    for (int c = 0; c < m->columnCount(); ++c)
      if (m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == name) return c;
    return -1;
  }
};

TEST_F(Results, OpenAfterAJobWithTheTableSortedAndFiltered) {
  EXPECT_FALSE(form1_->SubWindowOf(Form())->isVisible());  // hidden until a job has results
  RunJob();
  ASSERT_TRUE(form1_->SubWindowOf(Form())->isVisible());
  EXPECT_EQ(form1_->MdiArea()->activeSubWindow(), form1_->SubWindowOf(Form()));
  EXPECT_TRUE(form1_->statusBar()->currentMessage().startsWith("Wrote "))
      << form1_->statusBar()->currentMessage().toStdString();
  QAbstractItemModel* m = TableModel();
  ASSERT_EQ(m->rowCount(), 300);
  // Headers in words, the CSV's column name as their tooltip, each shown whole.
  EXPECT_EQ(m->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Dam");  // sexes used
  EXPECT_EQ(m->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(), "dam in the CSV file");
  auto* view = Find<QTableView>(Form(), "ResultsTable");
  for (int c = 0; c < m->columnCount(); ++c)
    EXPECT_GE(view->horizontalHeader()->sectionSize(c),
              view->horizontalHeader()->fontMetrics().horizontalAdvance(m->headerData(c, Qt::Horizontal).toString()))
        << c;
  EXPECT_EQ(m->index(0, 0).data().toString(), "1001");
  // Sorting by the pair frequency puts the least sure individual first.
  const int f = ColumnOf("Pair frequency");
  ASSERT_GE(f, 0);
  m->sort(f, Qt::AscendingOrder);
  double previous = -1;
  for (int r = 0; r < m->rowCount(); ++r) {
    const double v = m->index(r, f).data().toString().toDouble();
    EXPECT_LE(previous, v) << r;
    previous = v;
  }
  EXPECT_TRUE(m->index(0, f).data(ResultsTableModel::kFrequencyRole).isValid());  // drawn as a bar
  EXPECT_FALSE(m->index(0, 0).data(ResultsTableModel::kFrequencyRole).isValid());
  // The filter keeps the rows that hold the text anywhere.
  Type(Form(), "ResultsFilter", "1299");
  ASSERT_GE(m->rowCount(), 1);
  for (int r = 0; r < m->rowCount(); ++r) {
    bool found = false;
    for (int c = 0; c < m->columnCount(); ++c) found = found || m->index(r, c).data().toString().contains("1299");
    EXPECT_TRUE(found) << r;
  }
  // The View menu brings the window back after it was closed.
  form1_->SubWindowOf(Form())->close();
  EXPECT_FALSE(form1_->SubWindowOf(Form())->isVisible());
  Action("Results1")->trigger();
  EXPECT_TRUE(form1_->SubWindowOf(Form())->isVisible());
}

// A failed job leaves the window empty, not showing the previous job's rows.
TEST_F(Results, AFailedJobClearsTheEarlierResults) {
  RunJob();
  ASSERT_EQ(TableModel()->rowCount(), 300);
  EXPECT_TRUE(Find<QLabel>(Form(), "NoResultsNote")->isHidden());
  EXPECT_TRUE(Find<QPushButton>(Form(), "ExportPng")->isEnabled());
  // Written into the state after a good job, so the second Go meets a bad value while the window
  // still holds 300 rows to clear.
  SetSetting(*state_, *FindSetting("posteriorSampleSize"), "-5");
  form1_->Go();
  // RunJob fails the test on any message, so the single one expected here comes from the second
  // Go.
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(Form()->Table(), nullptr);
  EXPECT_EQ(TableModel()->rowCount(), 0);
  EXPECT_EQ(Form()->windowTitle(), "Results");
  EXPECT_FALSE(Find<QLabel>(Form(), "NoResultsNote")->isHidden());
  EXPECT_FALSE(Find<QPushButton>(Form(), "ExportPng")->isEnabled());
}

// Loaded while hidden, the diagram fits the size it gets when shown; once
// zoomed, a resize leaves the user's scale alone.
TEST_F(Results, DiagramFitsTheViewUntilZoomed) {
  RunJob();
  auto* diagram = Find<PedigreeDiagramView>(Form(), "PedigreeDiagram");
  // A widget on a tab page that is not current is not visible, so the page has to be chosen before
  // the fit can be tested on a shown diagram.
  Form()->findChild<QTabWidget*>()->setCurrentIndex(1);  // the page in view
  ASSERT_TRUE(diagram->isVisible());
  diagram->resize(300, 200);
  const double small = diagram->Scale();
  diagram->resize(1200, 800);
  // Width and height both grow fourfold, 300 to 1200 and 200 to 800, so a fitted scale must too.
  // With a small scale of 0.05 the check accepts 0.2 give or take 0.0005.
  EXPECT_NEAR(diagram->Scale(), small * 4, small * 0.01);
  diagram->ZoomBy(2);
  const double zoomed = diagram->Scale();
  diagram->resize(600, 400);
  // Exact equality is right here: the scale must be left untouched, not computed again to nearly
  // the same value.
  EXPECT_EQ(diagram->Scale(), zoomed);
}

TEST_F(Results, DiagramHighlightsParentsAndOffspringAndExports) {
  RunJob();
  auto* diagram = Find<PedigreeDiagramView>(Form(), "PedigreeDiagram");
  ASSERT_NE(diagram, nullptr);
  diagram->resize(800, 500);
  diagram->FitAll();
  EXPECT_GT(diagram->SceneSize().width(), 0);
  // Zoomed in on the first individual of the oldest rank, a click selects it.
  diagram->ZoomBy(40);
  // Zero means no individual found yet. Both loops stop at the first hit on a grid of 4 pixels,
  // scanned from the top left.
  int record = 0;
  for (int y = 0; y < diagram->height() && !record; y += 4)
    for (int x = 0; x < diagram->width() && !record; x += 4) record = diagram->RecordAt(QPointF(x, y));
  ASSERT_GT(record, 0);
  // The first scan kept the record but not the place, so this one looks for a point to click. A
  // null QPoint equals (0, 0), so a hit in the corner itself is replaced by the next hit on the
  // same record.
  QPoint at;
  for (int y = 0; y < diagram->height(); y += 4)
    for (int x = 0; x < diagram->width(); x += 4)
      if (diagram->RecordAt(QPointF(x, y)) == record && at.isNull()) at = QPoint(x, y);
  QTest::mouseClick(diagram, Qt::LeftButton, {}, at);
  EXPECT_EQ(diagram->Selected(), record);
  EXPECT_TRUE(Find<QLabel>(Form(), "DiagramInfo")
                  ->text()
                  .startsWith(QString::fromStdString(Form()->Table()->names[static_cast<size_t>(record)])));
  // One answer for each export, in the order of the clicks. Neither has a suffix, yet the files
  // are read back as tree.png and tree.svg, so the export has to add it.
  dialogs_.answers = {Path("tree"), Path("tree")};
  Find<QPushButton>(Form(), "ExportPng")->click();
  Find<QPushButton>(Form(), "ExportSvg")->click();
  // A PNG file starts with one non-text byte followed by the letters PNG, hence the offset of 1.
  EXPECT_EQ(FileText(Path("tree.png")).substr(1, 3), "PNG");
  EXPECT_NE(FileText(Path("tree.svg")).find("<svg"), std::string::npos);
  EXPECT_EQ(dialogs_.asked.back(), "save Export Diagram as SVG svg");
}

// The pages after the table run the state's commands: the relatives computed
// at the first showing and filtered by ID, the comparison with the data's
// pedigree columns with its plot, and the report.
TEST_F(Results, RelativesComparisonAndReportPages) {
  RunJob({{"usePedigree", "true"}, {"pedigreeColumn", "2"}});
  auto* tabs = Form()->findChild<QTabWidget*>("ResultsTabs");
  for (int t = 0; t < tabs->count(); ++t)
    if (tabs->tabText(t) == "Relatives") tabs->setCurrentIndex(t);
  QAbstractItemModel* relatives = Find<QTableView>(Form(), "RelativesTable")->model();
  ASSERT_NE(state_->relatives, nullptr);
  EXPECT_EQ(relatives->rowCount(), static_cast<int>(state_->relatives->size()));
  ASSERT_GT(relatives->rowCount(), 0);
  const QString id = relatives->index(0, 0).data().toString();
  Type(Form(), "RelativesFilter", id);
  for (int r = 0; r < relatives->rowCount(); ++r)
    EXPECT_TRUE(relatives->index(r, 0).data().toString().contains(id) ||
                relatives->index(r, 1).data().toString().contains(id));
  Find<QCheckBox>(Form(), "RelativesLikelyOnly")->setChecked(true);
  for (int r = 0; r < relatives->rowCount(); ++r)
    EXPECT_EQ(relatives->index(r, relatives->columnCount() - 1).data().toString(), "");  // not connected

  Find<QPushButton>(Form(), "CompareWithData")->click();
  ASSERT_NE(state_->lastComparison, nullptr);
  EXPECT_EQ(Find<QTableView>(Form(), "ComparisonTable")->model()->rowCount(), 300);
  // Both tables open in the file's order (no column sorted until a header is
  // clicked), and the comparison's rows are not squeezed out by its plot.
  Find<QCheckBox>(Form(), "RelativesLikelyOnly")->setChecked(false);
  Type(Form(), "RelativesFilter", "");
  for (const char* name : {"RelativesTable", "ComparisonTable"}) {
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(Find<QTableView>(Form(), name)->model());
    ASSERT_NE(proxy, nullptr) << name;
    for (int r = 0; r < 5; ++r) EXPECT_EQ(proxy->mapToSource(proxy->index(r, 0)).row(), r) << name;
  }
  for (int t = 0; t < Form()->findChild<QTabWidget*>("ResultsTabs")->count(); ++t)
    if (Form()->findChild<QTabWidget*>("ResultsTabs")->tabText(t) == "Comparison")
      Form()->findChild<QTabWidget*>("ResultsTabs")->setCurrentIndex(t);
  Form()->window()->resize(1100, 760);
  QApplication::processEvents();
  EXPECT_GE(Find<QTableView>(Form(), "ComparisonTable")->height(),
            Find<QChartView>(Form(), "ComparisonPlot")->height());
  EXPECT_FALSE(Find<QChartView>(Form(), "ComparisonPlot")->chart()->series().isEmpty());
  // The count axis at round ticks from 0 (not at a quarter of the largest count).
  auto* counts =
      qobject_cast<QValueAxis*>(Find<QChartView>(Form(), "ComparisonPlot")->chart()->axes(Qt::Vertical).first());
  ASSERT_NE(counts, nullptr);
  EXPECT_EQ(counts->tickType(), QValueAxis::TicksDynamic);
  const double mantissa = counts->tickInterval() / std::pow(10.0, std::floor(std::log10(counts->tickInterval())));
  EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 || std::fabs(mantissa - 5) < 1e-9)
      << counts->tickInterval();
  EXPECT_NEAR(std::remainder(counts->max(), counts->tickInterval()), 0, 1e-9) << counts->max();
  EXPECT_TRUE(form1_->statusBar()->currentMessage().contains("Wrote"))
      << form1_->statusBar()->currentMessage().toStdString();

  dialogs_.answers = {Path("job report")};
  Find<QPushButton>(Form(), "SaveReport")->click();
  EXPECT_EQ(dialogs_.asked.back(), "save Save Report html");
  EXPECT_NE(FileText(Path("job report.html")).find("Comparison with the known pedigree"), std::string::npos);
}

// The full view is Graphviz's; the focus draws one individual's ancestors and
// descendants, found by ID, and a click brings the parents into view.
TEST_F(Results, DiagramFocusSearchAndParentsIntoView) {
  RunJob();
  auto* diagram = Find<PedigreeDiagramView>(Form(), "PedigreeDiagram");
  diagram->resize(800, 500);
  EXPECT_EQ(diagram->UsesDot(), std::system("command -v dot >/dev/null 2>&1") == 0);
  const ResultTable& t = *Form()->Table();
  int child = 0;
  for (int i = 1; i < static_cast<int>(t.rows.size()) && !child; ++i)
    if (t.rows[i].assigned.parent1 > 0 && t.rows[i].assigned.parent2 > 0) child = i;
  ASSERT_GT(child, 0);
  Find<QCheckBox>(Form(), "FocusMode")->setChecked(true);
  auto* search = Find<QLineEdit>(Form(), "DiagramSearch");
  search->setText(QString::fromStdString(t.names[child]));
  QTest::keyClick(search, Qt::Key_Return);
  EXPECT_EQ(diagram->Focus(), child);
  EXPECT_EQ(diagram->Selected(), child);
  const QSizeF focused = diagram->SceneSize();
  Find<QSpinBox>(Form(), "FocusGenerations")->setValue(1);
  EXPECT_LE(diagram->SceneSize().width(), focused.width());
  // Zoomed in about the child (the wheel), a click on it shows its parents too.
  auto find = [diagram](int record) {
    for (int y = 0; y < diagram->height(); y += 2)
      for (int x = 0; x < diagram->width(); x += 2)
        if (diagram->RecordAt(QPointF(x, y)) == record) return QPoint(x, y);
    return QPoint();
  };
  QPoint at = find(child);
  ASSERT_FALSE(at.isNull());
  QWheelEvent wheel(QPointF(at), diagram->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 1200), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(diagram, &wheel);
  at = find(child);
  ASSERT_FALSE(at.isNull());
  const int parent = t.rows[child].assigned.parent1;
  ASSERT_TRUE(find(parent).isNull()) << "zoomed in, the parent is out of view";
  QTest::mouseClick(diagram, Qt::LeftButton, {}, at);
  EXPECT_EQ(diagram->Selected(), child);
  EXPECT_FALSE(find(parent).isNull());
  EXPECT_FALSE(find(child).isNull());
  Find<QCheckBox>(Form(), "FocusMode")->setChecked(false);
  EXPECT_EQ(diagram->Focus(), 0);
}

TEST_F(Results, PlotsShowFrequenciesTheChainTraceAndMismatches) {
  RunJob({{"prior", "BlockCode"}, {"totalTransitions", "20"}, {"burnInTransitions", "2"}, {"totalInSample", "25"}});
  ASSERT_NE(Form()->Table(), nullptr);
  EXPECT_TRUE(Form()->Table()->chain);
  for (const char* name : {"FrequencyPlot", "ScorePlot", "MismatchPlot"}) {
    auto* view = Find<QChartView>(Form(), name);
    ASSERT_NE(view, nullptr) << name;
    EXPECT_FALSE(view->chart()->series().isEmpty()) << name;
  }
  QChart* trace = Find<QChartView>(Form(), "ScorePlot")->chart();
  QStringList names;
  for (QAbstractSeries* s : trace->series()) names << s->name();
  EXPECT_EQ(names.join("|"), "score|optimal estimate|end of burn-in");
  // The score axis runs between round values at a step of 1, 2 or 5 times a power of ten.
  auto* y = qobject_cast<QValueAxis*>(trace->axes(Qt::Vertical).first());
  ASSERT_NE(y, nullptr);
  const double step = y->tickInterval();
  const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
  EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 || std::fabs(mantissa - 5) < 1e-9)
      << step;
  EXPECT_NEAR(std::remainder(y->min(), step), 0, 1e-6 * step) << y->min();
  // A job of the same name without scores: the file left by the chain is
  // not drawn as its trace.
  RunJob({{"score", "false"}, {"posteriorSampleSize", "20"}});
  trace = Find<QChartView>(Form(), "ScorePlot")->chart();
  EXPECT_TRUE(trace->series().isEmpty());
  EXPECT_TRUE(trace->title().contains("recorded no scores")) << trace->title().toStdString();
}

// A single estimate: its one score is drawn as a point, the sample axis at
// whole numbers only.
TEST_F(Results, ScoreOfASingleEstimateIsAPointOnAWholeNumberAxis) {
  RunJob({{"posteriorSampleSize", "1"}});
  QChart* trace = Find<QChartView>(Form(), "ScorePlot")->chart();
  ASSERT_FALSE(trace->series().isEmpty());
  auto* line = qobject_cast<QXYSeries*>(trace->series().first());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->count(), 1);
  EXPECT_TRUE(line->pointsVisible());
  auto* x = qobject_cast<QValueAxis*>(trace->axes(Qt::Horizontal).first());
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->tickType(), QValueAxis::TicksDynamic);
  EXPECT_DOUBLE_EQ(x->tickInterval(), 1);
  EXPECT_LE(x->min(), 1);
  EXPECT_GE(x->max(), 1);
  EXPECT_EQ(x->labelFormat(), "%.0f");
}

}  // namespace
}  // namespace tav::test
