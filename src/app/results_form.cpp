// "ResultsForm": the latest job's results by ID: the pedigree table, the
// pedigree diagram and the plots.
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QScatterSeries>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/app.h"
#include "app/form_parts.h"

namespace tav {

namespace {

// Said on the table page while there is no table to show.
const char* kNoResults =
    "No results to show: the table, diagram and plots of a job appear here when it has ended with "
    "\"Result tables by ID\" ticked.";

// The diagram's info line while nothing is selected. Its wording follows the fill and line colours
// set in the diagram's own source, so a change of colour there needs one here.
const char* kDiagramHint =
    "Click an individual: its parents turn red, its offspring green. Links from a dam are red, from a sire blue "
    "(grey without sexes); the wheel zooms, dragging moves.";

// Numbers sort as numbers, below every text; texts in their own order.
class ResultsSortModel : public QSortFilterProxyModel {
 public:
  explicit ResultsSortModel(ResultsTableModel* source, QObject* parent)
      : QSortFilterProxyModel(parent), source_(source) {
    setSourceModel(source);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Column -1 makes the filter look at every column, so a row stays when any of its cells
    // contains the text.
    setFilterKeyColumn(-1);
  }

 protected:
  // Both indexes belong to the source model, so their rows and columns go straight to Number. NaN
  // marks a cell that is not a number, and it must be tested first, because every comparison with
  // NaN is false and would break the sort's ordering.
  bool lessThan(const QModelIndex& a, const QModelIndex& b) const override {
    const double x = source_->Number(a.row(), a.column()), y = source_->Number(b.row(), b.column());
    const bool nx = !std::isnan(x), ny = !std::isnan(y);
    if (nx && ny) return x < y;
    // Exactly one is a number here, and that one is the lesser: 12 comes before "abc" in ascending
    // order.
    if (nx != ny) return nx;
    return QString::compare(a.data().toString(), b.data().toString(), Qt::CaseInsensitive) < 0;
  }

 private:
  // Kept with its own type because sourceModel() returns the base class, which has no Number. The
  // proxy does not own it.
  ResultsTableModel* source_;
};

// A bar behind the value of a frequency column, its length the frequency.
class FrequencyBarDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariant f = index.data(ResultsTableModel::kFrequencyRole);
    // Cells without a frequency give an invalid variant and get no bar, only the usual painting.
    if (f.isValid()) {
      QRectF bar = QRectF(option.rect).adjusted(1, 3, -1, -3);
      // Clamped so that the bar cannot leave its cell. In a cell 92 wide the bar has 90 to fill,
      // so a frequency of 0.5 makes it 45 long.
      bar.setWidth(bar.width() * std::clamp(f.toDouble(), 0.0, 1.0));
      painter->fillRect(bar, QColor(120, 170, 230, 150));
    }
    // Painted after the bar, so the value stays readable on top of it.
    QStyledItemDelegate::paint(painter, option, index);
  }
};

// Wraps a chart in a named view, which takes ownership of the chart. The legend is switched off
// here, so a caller that wants one turns it on afterwards.
QChartView* ChartView(const char* name, QChart* chart) {
  chart->legend()->setVisible(false);
  auto* view = new QChartView(chart);
  view->setObjectName(name);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumHeight(200);
  return view;
}

// Draws counts from index first on, one bar for each category, so categories needs counts.size() -
// first entries. Histogram bins start at 0; the locus counts start at 1, their entry 0 being
// unused.
QChart* BarChart(const QString& title, const QStringList& categories, const IntegerArray& counts, size_t first,
                 const QString& axisTitle) {
  auto* set = new QBarSet(title);
  for (size_t k = first; k < counts.size(); ++k) *set << counts[k];
  auto* series = new QBarSeries;
  series->append(set);
  auto* chart = new QChart;
  chart->setTitle(title);
  chart->addSeries(series);
  auto* x = new QBarCategoryAxis;
  x->append(categories);
  x->setTitleText(axisTitle);
  auto* y = new QValueAxis;
  // Starting at 1 keeps the axis from collapsing to 0-0 when all counts are zero or there are
  // none.
  int most = 1;
  for (size_t k = first; k < counts.size(); ++k) most = std::max(most, static_cast<int>(counts[k]));
  SetRoundTicks(y, RoundTicks(0, most, 5, true), true);
  y->setTitleText("individuals");
  // Both axes must belong to the chart before the series can be attached to them.
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(x);
  series->attachAxis(y);
  return chart;
}

QChart* FrequencyChart(const ResultTable& t) {
  const IntegerArray bins = FrequencyHistogram(t, 10);
  QStringList labels;
  // Labels for tenths of the range 0 to 1: k = 3 gives "0.3-0.4". Their number has to match the
  // bins asked for above.
  for (int k = 0; k < 10; ++k) labels << QString("%1-%2").arg(k / 10.0, 0, 'f', 1).arg((k + 1) / 10.0, 0, 'f', 1);
  return BarChart("Frequency of the assigned pair", labels, bins, 0, "pair frequency over the samples");
}

QChart* MismatchChart(const ResultTable& t) {
  QStringList labels;
  // The loci by the names the data gave them, else by number.
  const bool named = Count(t.locusNames) == Count(t.locusMismatches);
  for (int l = 1; l <= Count(t.locusMismatches); ++l)
    labels << (named ? QString::fromStdString(t.locusNames[static_cast<size_t>(l)]) : QString::number(l));
  return BarChart("Mismatches per locus (assigned parents)", labels, t.locusMismatches, 1, "locus");
}

// Gives a chart in every case: when there are no scores to plot, an empty chart whose title says
// why takes its place, so the page keeps its three plots.
QChart* ScoreChart(const ResultTable& t, const std::string& directory) {
  auto* chart = new QChart;
  if (!t.scores) {  // a file of that name is an earlier job's
    chart->setTitle("Score trace: the job recorded no scores (\"Score\" not ticked)");
    return chart;
  }
  const std::string path = (std::filesystem::path(directory) / (t.jobName + "_SCO.txt")).string();
  ScoreTrace trace;
  try {
    trace = ReadScoreTrace(path, t);
  } catch (const std::exception& e) {
    chart->setTitle(QString("Score trace: no score file (%1)").arg(QString::fromStdString(e.what())));
    return chart;
  }
  chart->setTitle(t.chain ? "Score trace of the chain (bits)" : "Score of each sample");
  const ScoreTraceAxes axes = ScoreTracePlot(trace);
  auto* line = new QLineSeries;
  line->setName("score");
  line->setPointsVisible(axes.markPoints);
  for (size_t k = 0; k < trace.x.size(); ++k) line->append(trace.x[k], trace.y[k]);
  chart->addSeries(line);
  if (trace.hasOptimal) {
    auto* best = new QScatterSeries;
    best->setName("optimal estimate");
    // The optimal estimate has no position of its own along x, so it is set at the last sample, or
    // at the end of burn-in when the trace is empty.
    best->append(trace.x.empty() ? trace.burnIn : trace.x.back(), trace.optimal);
    chart->addSeries(best);
  }
  if (trace.chain) {
    auto* burnIn = new QLineSeries;
    burnIn->setName("end of burn-in");
    burnIn->setPen(QPen(Qt::red, 1.5, Qt::DashLine));
    // Two points with the same x, at the bottom and top of the y axis, make the vertical line; the
    // axes therefore have to be worked out before this.
    burnIn->append(trace.burnIn, axes.y.lo);
    burnIn->append(trace.burnIn, axes.y.hi);
    chart->addSeries(burnIn);
    chart->legend()->setVisible(true);
  }
  // Called after the last series is added, because the default axes are made from the series the
  // chart holds at that moment. Their ranges are then replaced by the rounded ones.
  chart->createDefaultAxes();
  if (const auto x = chart->axes(Qt::Horizontal); !x.isEmpty()) {
    x.first()->setTitleText(t.chain ? "transitions (1,000s)" : "sample");
    if (auto* v = qobject_cast<QValueAxis*>(x.first())) SetRoundTicks(v, axes.x, true);
  }
  if (const auto y = chart->axes(Qt::Vertical); !y.isEmpty())
    if (auto* v = qobject_cast<QValueAxis*>(y.first())) SetRoundTicks(v, axes.y, true);
  return chart;
}

}  // namespace

// Builds all pages first and then puts them in their empty state through the same ShowChains,
// ShowStudy and Load that later bring results. Load has to come after the pages, since it uses the
// model, diagram and plots they create and looks up their widgets by name. saveFile is kept for
// the exports and returns no value when there is no path to write to.
ResultsForm::ResultsForm(
    std::function<std::optional<std::string>(const std::string& title, const std::string& extension)> saveFile,
    QWidget* parent)
    : QWidget(parent), saveFile_(std::move(saveFile)) {
  setObjectName("ResultsForm");
  setWindowTitle("Results");
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName("ResultsTabs");
  // Seven tabs would set the window's minimum width; a narrow window scrolls them.
  tabs->setUsesScrollButtons(true);
  tabs->setElideMode(Qt::ElideNone);
  // Each page scrolls in a tile smaller than its button rows and plots,
  // instead of widening the window past the tile.
  tabs->addTab(parts::Scrolled(MakeTablePage()), "Pedigree table");
  tabs->addTab(parts::Scrolled(MakeDiagramPage()), "Pedigree diagram");
  tabs->addTab(parts::Scrolled(MakePlotsPage()), "Plots");
  tabs->addTab(parts::Scrolled(MakeRelativesPage()), "Relatives");
  tabs->addTab(parts::Scrolled(MakeComparisonPage()), "Comparison");
  // These two pages are filled when their tab is opened, not when a job is loaded. They are
  // recognised by tab text, so a tab that is renamed must be renamed here too.
  connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int index) {
    if (tabs->tabText(index) == "Relatives") LoadRelatives();
    if (tabs->tabText(index) == "Comparison") ShowComparison();
  });
  chainsPage_ = new QWidget;
  // The layout is reached later through page->layout(), so the page needs one before the first
  // ShowChains.
  new QVBoxLayout(chainsPage_);
  tabs->addTab(parts::Scrolled(chainsPage_), "Chains");
  studyPage_ = new QWidget;
  new QVBoxLayout(studyPage_);
  tabs->addTab(parts::Scrolled(studyPage_), "Study calibration");
  ShowChains(nullptr);
  ShowStudy(nullptr);
  Load(nullptr, "");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  resize(820, 560);
}

// Puts a sorting and filtering proxy between the table model and the view. A row number in the
// view is therefore not a record number until it has been mapped back.
QWidget* ResultsForm::MakeTablePage() {
  auto* page = new QWidget;
  auto* filter = new QLineEdit;
  filter->setObjectName("ResultsFilter");
  filter->setPlaceholderText("Filter: an ID or any text of a row (double-click a row to see it in the diagram)");
  filter->setClearButtonEnabled(true);
  model_ = new ResultsTableModel(this);
  auto* proxy = new ResultsSortModel(model_, this);
  proxy->setObjectName("ResultsProxy");
  auto* view = new QTableView;
  view->setObjectName("ResultsTable");
  view->setModel(proxy);
  view->setSortingEnabled(true);
  view->sortByColumn(-1, Qt::AscendingOrder);  // table order until a header is clicked
  view->setItemDelegate(new FrequencyBarDelegate(view));
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  view->horizontalHeader()->setDefaultSectionSize(92);
  // The text is matched as a fixed string, so characters such as * or . have no special meaning.
  connect(filter, &QLineEdit::textChanged, proxy, &QSortFilterProxyModel::setFilterFixedString);
  // A double click shows the individual in the diagram.
  connect(view, &QTableView::doubleClicked, this, [this, proxy](const QModelIndex& index) {
    // Undoes sorting and filtering, then adds 1 because records count from 1: the top row of a
    // sorted view may be source row 41, which is record 42.
    const int record = proxy->mapToSource(index).row() + 1;
    // Index 1 is the diagram, by the order of addTab in the constructor. The tab is switched first
    // because ShowRecord scales to the size the diagram has at that moment and stops later resizes
    // from refitting it.
    if (auto* tabs = findChild<QTabWidget*>("ResultsTabs")) tabs->setCurrentIndex(1);
    diagram_->ShowRecord(record);
  });
  auto* none = new QLabel(kNoResults);
  none->setObjectName("NoResultsNote");
  none->setWordWrap(true);
  auto* report = new QPushButton("Save Report...");
  report->setObjectName("SaveReport");
  report->setToolTip("The job's report as one HTML file: settings, data, study, table, plots, relatives, chains");
  connect(report, &QPushButton::clicked, this, [this] { SaveReportAsked(); });
  auto* bar = new QHBoxLayout;
  bar->addWidget(filter, 1);
  bar->addWidget(report);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(none);
  layout->addLayout(bar);
  layout->addWidget(view);
  return page;
}

// Builds the diagram with its controls. Search, double click, the Focus box and the generations
// box all end in refocus, which decides between the focused and the full view; the diagram reports
// back through its selected and focusRequested signals.
QWidget* ResultsForm::MakeDiagramPage() {
  auto* page = new QWidget;
  diagram_ = new PedigreeDiagramView;
  diagramInfo_ = new QLabel(kDiagramHint);
  diagramInfo_->setObjectName("DiagramInfo");
  diagramInfo_->setWordWrap(true);  // the window may be narrower than the text
  auto* bar = new QHBoxLayout;
  // Adds a button to the bar in the order of the calls. Load later uses the object name to enable
  // or disable it.
  auto button = [&](const char* name, const char* text, std::function<void()> run) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    connect(b, &QPushButton::clicked, this, run);
    bar->addWidget(b);
  };
  button("ZoomIn", "Zoom in", [this] { diagram_->ZoomBy(1.5); });
  // The inverse of the step above, so zooming in and out once returns to the same scale unless a
  // limit was reached.
  button("ZoomOut", "Zoom out", [this] { diagram_->ZoomBy(1 / 1.5); });
  button("ZoomFit", "Fit", [this] { diagram_->FitAll(); });
  auto* focus = new QCheckBox("Focus");
  focus->setObjectName("FocusMode");
  focus->setToolTip("Draw the selected individual with its ancestors and descendants only (double-click refocuses)");
  auto* generations = new QSpinBox;
  generations->setObjectName("FocusGenerations");
  generations->setRange(1, 20);
  generations->setValue(2);
  generations->setSuffix(" generations");
  auto* search = new QLineEdit;
  search->setObjectName("DiagramSearch");
  search->setPlaceholderText("Find ID");
  search->setClearButtonEnabled(true);
  search->setMaximumWidth(140);
  // The one place that chooses how to show a record: alone with its relatives when Focus is
  // ticked, else in its surroundings.
  auto refocus = [this, focus, generations](int record) {
    if (record <= 0) return;
    if (focus->isChecked()) diagram_->ShowFocus(record, generations->value());
    else diagram_->ShowRecord(record);
  };
  // Ticking the box with nothing selected changes nothing yet; the next search or double click
  // then uses the focus.
  connect(focus, &QCheckBox::toggled, this, [this, refocus](bool on) {
    if (!on) diagram_->ShowFull();
    else if (diagram_->Selected() > 0) refocus(diagram_->Selected());
  });
  // A new number of generations redraws only while a record is in focus; otherwise it waits for
  // the next focus.
  connect(generations, &QSpinBox::valueChanged, this, [this, refocus] {
    if (diagram_->Focus() > 0) refocus(diagram_->Focus());
  });
  connect(search, &QLineEdit::returnPressed, this, [this, search, refocus] {
    // Without a table the search gives 0, which counts as not found.
    const int record = table_ ? FindIndividual(*table_, search->text().toStdString()) : 0;
    if (record > 0) refocus(record);
    else diagramInfo_->setText(QString("No individual named %1").arg(search->text()));
  });
  connect(diagram_, &PedigreeDiagramView::focusRequested, this, [focus, refocus](int record) {
    focus->setChecked(true);
    // Needed as well as the tick above: a box that is already ticked sends no toggled signal, and
    // when it does send one the handler refocuses the selected record, which need not be this one.
    refocus(record);
  });
  bar->addWidget(focus);
  bar->addWidget(generations);
  bar->addWidget(search);
  button("ExportPng", "Export PNG...", [this] { Export(false); });
  button("ExportSvg", "Export SVG...", [this] { Export(true); });
  bar->addStretch();
  connect(diagram_, &PedigreeDiagramView::selected, this, [this](int record) {
    // Record 0 comes from a click on empty space and brings the hint back.
    if (!table_ || record <= 0) {
      diagramInfo_->setText(kDiagramHint);
      return;
    }
    const std::vector<std::string> row = PedigreeTableRow(*table_, record);
    const IndividualResult& r = table_->rows[static_cast<size_t>(record)];
    // The four strings go in with a single arg call, so an ID that itself contains "%3" is not
    // filled in by a later one. A missing parent shows as "-".
    QString text = QString("%1: parents %2 and %3, pair frequency %4")
                       .arg(QString::fromStdString(row[0]), row[2].empty() ? "-" : QString::fromStdString(row[2]),
                            row[3].empty() ? "-" : QString::fromStdString(row[3]), QString::fromStdString(row[4]));
    if (r.ownAncestor) text += "; its own ancestor";
    diagramInfo_->setText(text);
  });
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(bar);
  layout->addWidget(diagram_, 1);
  layout->addWidget(diagramInfo_);
  return page;
}

// The plots scroll, so that the window can be made smaller than all three.
QWidget* ResultsForm::MakePlotsPage() {
  plots_ = new QWidget;
  new QVBoxLayout(plots_);
  auto* scroll = new QScrollArea;
  scroll->setWidget(plots_);
  // The plots widen with the window, but the minimum height of 200 for each chart view keeps them
  // from being squeezed; what does not fit is scrolled.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  return scroll;
}

// Rebuilds the plots from nothing, so no chart of the former job remains. Without a table the page
// stays empty.
void ResultsForm::LoadPlots(const std::string& directory) {
  QLayout* layout = plots_->layout();
  // takeAt only removes the item from the layout, so the widget and the item that held it are each
  // deleted here.
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (!table_) return;
  layout->addWidget(ChartView("FrequencyPlot", FrequencyChart(*table_)));
  layout->addWidget(ChartView("ScorePlot", ScoreChart(*table_, directory)));
  layout->addWidget(ChartView("MismatchPlot", MismatchChart(*table_)));
}

// Switches the form to another job, or to none with a null table. The form, the table model and
// the diagram are given the same constant table, and the directory serves only to find the score
// file.
void ResultsForm::Load(std::shared_ptr<const ResultTable> table, const std::string& directory) {
  table_ = std::move(table);
  setWindowTitle(table_ ? QString("Results - %1").arg(QString::fromStdString(table_->jobName)) : QString("Results"));
  model_->Load(table_);
  // Each header whole: a column at least as wide as its words (the cells stay
  // at the default width below it; sizing by every cell would read them all).
  if (auto* view = findChild<QTableView*>("ResultsTable")) {
    QHeaderView* header = view->horizontalHeader();
    for (int c = 0; c < model_->columnCount(); ++c) {
      const QString words = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
      // Takes the larger of the default width and the words plus 24 pixels: with a default of 92,
      // words of 100 pixels give 124, and words of 40 stay at 92.
      header->resizeSection(
          c, std::max(header->defaultSectionSize(), header->fontMetrics().horizontalAdvance(words) + 24));
    }
  }
  diagram_->Load(table_);
  LoadPlots(directory);
  // Without a table the page says why, and nothing offers to zoom or export.
  findChild<QLabel*>("NoResultsNote")->setVisible(!table_);
  // Empties the relatives of the former job; opening the tab loads them again. Both models may
  // still be null here.
  if (relativesModel_) relativesModel_->clear();
  if (comparisonModel_) ShowComparison();
  for (const char* name :
       {"ResultsFilter", "ZoomIn", "ZoomOut", "ZoomFit", "ExportPng", "ExportSvg", "SaveReport", "SaveRelatives",
        "CompareWithFile", "CompareWithData", "FocusMode", "DiagramSearch", "FocusGenerations"})
    findChild<QWidget*>(name)->setEnabled(table_ != nullptr);
}

namespace {

// A page without its content yet: a note saying how to get it.
void ShowNote(QWidget* page, const char* name, const QString& text) {
  auto* note = new QLabel(text);
  note->setObjectName(name);
  note->setWordWrap(true);
  page->layout()->addWidget(note);
  // The cast holds because the pages passed here get a QVBoxLayout in the constructor. The stretch
  // keeps the note at the top of the page.
  static_cast<QVBoxLayout*>(page->layout())->addStretch();
}

void ClearLayout(QWidget* page) {
  QLayout* layout = page->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    // A stretch left by ShowNote has no widget; deleting the null pointer does nothing, and the
    // item itself still goes.
    delete item->widget();
    delete item;
  }
}

}  // namespace

// Keeps the diagnostics in chains_ and rebuilds the page from them. A null pointer forgets the
// former ones and shows the note instead.
void ResultsForm::ShowChains(std::shared_ptr<const ChainDiagnostics> diagnostics) {
  chains_ = std::move(diagnostics);
  ClearLayout(chainsPage_);
  QLayout* layout = chainsPage_->layout();
  if (!chains_) {
    ShowNote(chainsPage_, "ChainsNote",
             "Set \"Chains\" above 1 for a job with the chain: this page then compares the chains (acceptance "
             "rate, effective sample size of the score, split R-hat).");
    return;
  }
  layout->addWidget(ChainDiagnosticsTable(*chains_));
  QChartView* traces = ChartView("ChainTracesPlot", ChainTracesChart(*chains_));
  // Has to follow ChartView, which hides the legend; without it the traces could not be told apart
  // by name.
  traces->chart()->legend()->setVisible(true);
  layout->addWidget(traces);
}

// Null brings the note back. The pointer is only read during the call and is not stored in the
// form.
void ResultsForm::ShowStudy(const std::vector<ReplicateScore>* scores) {
  ClearLayout(studyPage_);
  QLayout* layout = studyPage_->layout();
  if (!scores) {
    ShowNote(studyPage_, "StudyNote",
             "Run a simulation study (View, Simulation Study) to see how often the reported frequencies are right.");
    return;
  }
  QChartView* view = ChartView("ResultsCalibrationPlot", CalibrationChart(*scores));
  view->chart()->legend()->setVisible(true);
  layout->addWidget(view);
}

void ResultsForm::Export(bool svg) {
  if (!table_) return;
  const std::optional<std::string> path =
      saveFile_(svg ? "Export Diagram as SVG" : "Export Diagram as PNG", svg ? "svg" : "png");
  // No path means there is nothing to write, so the info line keeps its text.
  if (!path) return;
  // The extension is settled before writing, so the file written and the name reported are the
  // same.
  const std::string file = WithDefaultExtension(*path, svg ? "svg" : "png");
  const QString q = QString::fromStdString(file);
  // Exports the layout now shown, so with a focus only the focused part is written, but whole and
  // regardless of zoom and position.
  const bool ok = svg ? diagram_->ExportSvg(q) : diagram_->ExportPng(q);
  diagramInfo_->setText(ok ? "Wrote " + QString::fromStdString(FullPath(file)) : "Could not write " + q);
}

}  // namespace tav
