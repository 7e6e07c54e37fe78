// The Results window's pages after the table: relationships of pairs (with
// the likely relatives the pedigree does not connect) and the comparison with
// a known pedigree. Both run the state's commands at the frame's command
// boundary and only show what those keep.
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

#include "app/app.h"

namespace tav {

namespace {

// Rows whose first two columns (the two IDs) contain the filter text.
class IdFilterModel : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  // The proxy does not notice a changed text_ by itself; invalidating makes it ask
  // filterAcceptsRow again.
  void SetText(const QString& text) {
    text_ = text;
    invalidateFilter();
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    if (text_.isEmpty()) return true;
    // Either ID may match, in any letter case. Reading the cells through the source model keeps
    // the row number valid, since the proxy passes source rows here.
    for (const int c : {0, 1})
      if (sourceModel()->index(row, c, parent).data().toString().contains(text_, Qt::CaseInsensitive)) return true;
    return false;
  }

 private:
  QString text_;
};

// The view does not take ownership of the model; here the proxies belong to the form.
QTableView* TableView(const char* name, QAbstractItemModel* model) {
  auto* view = new QTableView;
  view->setObjectName(name);
  view->setModel(model);
  // Rows in the file's order until a header is clicked (a header's default
  // indicator would sort the first column descending).
  view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  // Turning sorting on sorts at once by the current indicator, so the indicator must be cleared
  // before this line.
  view->setSortingEnabled(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  view->horizontalHeader()->setDefaultSectionSize(92);
  return view;
}

// Fills the model while no proxy listens: a filtered proxy would sort its
// rows again at every cell.
void Fill(QSortFilterProxyModel* proxy, QStandardItemModel* model, const std::vector<std::string>& header,
          const std::vector<std::vector<std::string>>& rows) {
  proxy->setSourceModel(nullptr);
  model->clear();
  QStringList labels;
  for (const std::string& h : header) labels << QString::fromStdString(h);
  model->setHorizontalHeaderLabels(labels);
  // Sized once, so that setItem need not add rows one by one.
  model->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
      auto* item = new QStandardItem(QString::fromStdString(rows[r][c]));
      bool number = false;
      const double v = item->text().toDouble(&number);
      // The display value becomes a double, which the proxy compares by size. As text, "10" would
      // come before "9".
      if (number) item->setData(v, Qt::DisplayRole);  // numbers sort as numbers
      model->setItem(r, c, item);
    }
  proxy->setSourceModel(model);
}

QPushButton* Button(const char* name, const char* text) {
  auto* b = new QPushButton(text);
  b->setObjectName(name);
  return b;
}

}  // namespace

// Until this is called run_ is empty and the pages' buttons do nothing. The state is held by a
// plain pointer, so it must outlive its use by this form.
void ResultsForm::SetCommands(std::function<void(const Command&, FileKind)> run, const AppState* state) {
  run_ = std::move(run);
  state_ = state;
}

// Builds the page without filling it; LoadRelatives() and ShowRelatives() do that. ShowRelatives()
// finds the proxy and the check box by their object names and uses them without a null check, so
// the names must stay the same in both places and the page must be placed inside this form.
QWidget* ResultsForm::MakeRelativesPage() {
  auto* page = new QWidget;
  relativesModel_ = new QStandardItemModel(this);
  auto* proxy = new IdFilterModel(this);
  proxy->setObjectName("RelativesProxy");
  proxy->setSourceModel(relativesModel_);
  auto* filter = new QLineEdit;
  filter->setObjectName("RelativesFilter");
  filter->setPlaceholderText("Filter by ID");
  filter->setClearButtonEnabled(true);
  connect(filter, &QLineEdit::textChanged, proxy, &IdFilterModel::SetText);
  auto* likely = new QCheckBox("Only likely relatives the pedigree does not connect (first or second degree)");
  likely->setObjectName("RelativesLikelyOnly");
  // Toggling rebuilds the rows from the pairs already kept in the state; no command is run.
  connect(likely, &QCheckBox::toggled, this, [this] { ShowRelatives(); });
  auto* save = Button("SaveRelatives", "Save Relatives Table...");
  connect(save, &QPushButton::clicked, this, [this] {
    if (run_)
      run_(
          [](AppState& s, FrontEnd& f) {
            // A cancelled dialog gives no path and nothing is saved.
            if (const auto path = f.ChooseSaveFile("Save Relatives Table", "csv"))
              SaveRelatives(s, WithDefaultExtension(*path, "csv"));
          },
          FileKind::Csv);
  });
  relativesNote_ = new QLabel(
      "Log10 likelihoods of parent-offspring (PO), full siblings (FS), half siblings (HS), grandparent (GP), full "
      "and half avuncular (FA, HA) and unrelated (UR); HS, GP and FA are told apart by ages only.");
  relativesNote_->setObjectName("RelativesNote");
  relativesNote_->setWordWrap(true);
  auto* bar = new QHBoxLayout;
  bar->addWidget(filter, 1);
  bar->addWidget(likely);
  bar->addWidget(save);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(relativesNote_);
  layout->addLayout(bar);
  layout->addWidget(TableView("RelativesTable", proxy), 1);
  return page;
}

// Has the state compute its relatives if it holds none, then shows them. The rows are read
// straight after run_, so they appear here only if the command has finished by the time run_
// returns.
void ResultsForm::LoadRelatives() {
  if (!table_ || !run_ || !state_) return;
  if (!state_->relatives) run_([](AppState& s, FrontEnd&) { LatestRelatives(s); }, FileKind::Csv);
  ShowRelatives();
}

void ResultsForm::ShowRelatives() {
  // The kept pairs belong to the state's current results. If this window shows another table,
  // their rows would be looked up in the wrong one, so the page is emptied instead.
  if (!state_ || !state_->relatives || !table_ || state_->results != table_) {
    relativesModel_->clear();
    return;
  }
  const bool likelyOnly = findChild<QCheckBox*>("RelativesLikelyOnly")->isChecked();
  // The filtered list needs a variable of its own because pairs is a reference that is read until
  // the rows are built.
  const std::vector<RelativePair> likely = likelyOnly ? LikelyRelatives(*state_->relatives, *table_)
                                                      : std::vector<RelativePair>();
  const std::vector<RelativePair>& pairs = likelyOnly ? likely : *state_->relatives;
  std::vector<std::vector<std::string>> rows;
  rows.reserve(pairs.size());
  for (const RelativePair& p : pairs) rows.push_back(RelativesTableRow(p, *table_));
  Fill(findChild<QSortFilterProxyModel*>("RelativesProxy"), relativesModel_, RelativesTableHeader(), rows);
}

// Like the relatives page, it depends on object names: ShowComparison() looks up "ComparisonProxy"
// below this form.
QWidget* ResultsForm::MakeComparisonPage() {
  auto* page = new QWidget;
  comparisonModel_ = new QStandardItemModel(this);
  auto* proxy = new IdFilterModel(this);
  proxy->setObjectName("ComparisonProxy");
  proxy->setSourceModel(comparisonModel_);
  auto* fromFile = Button("CompareWithFile", "Compare with Known Pedigree...");
  auto* fromData = Button("CompareWithData", "Compare with the Data's Pedigree");
  // Shared by both buttons; file tells whether to ask for a pedigree file. The flag is copied into
  // the command, so the command does not depend on this call's stack.
  auto compare = [this](bool file) {
    if (!run_) return;
    run_(
        [file](AppState& s, FrontEnd& f) {
          // Stays empty for the button that compares with the data's own pedigree columns; a path
          // is filled in for a file alone.
          std::string path;
          if (file) {
            const auto chosen = f.ChooseOpenFile();
            // Cancelling leaves the state's last comparison as it was, and ShowComparison() below
            // draws that one again.
            if (!chosen) return;
            path = *chosen;
          }
          f.ShowStatus(CompareWithPedigree(s, path));
        },
        FileKind::Csv);
    ShowComparison();
  };
  connect(fromFile, &QPushButton::clicked, this, [compare] { compare(true); });
  connect(fromData, &QPushButton::clicked, this, [compare] { compare(false); });
  auto* filter = new QLineEdit;
  filter->setObjectName("ComparisonFilter");
  filter->setPlaceholderText("Filter by ID");
  filter->setClearButtonEnabled(true);
  connect(filter, &QLineEdit::textChanged, proxy, &IdFilterModel::SetText);
  auto* bar = new QHBoxLayout;
  bar->addWidget(fromFile);
  bar->addWidget(fromData);
  bar->addWidget(filter, 1);
  comparisonChart_ = new QChartView(new QChart);
  comparisonChart_->setObjectName("ComparisonPlot");
  comparisonChart_->setMinimumHeight(200);
  auto* layout = new QVBoxLayout(page);
  auto* note = new QLabel(
      "Each known parent slot: confirmed, contradicted (another parent assigned), new (assigned where none is "
      "known), not assigned, not sampled (the known parent is not in the data and none assigned) or neither.");
  note->setWordWrap(true);
  layout->addWidget(note);
  layout->addLayout(bar);
  // The rows take two thirds of the height; a chart would otherwise take
  // all but a few rows.
  layout->addWidget(TableView("ComparisonTable", proxy), 2);
  layout->addWidget(comparisonChart_, 1);
  return page;
}

// Draws the table and the chart from the state's last comparison, or empties the table and puts a
// hint in the chart's title when there is none for this table.
void ResultsForm::ShowComparison() {
  // A comparison counts only while the state's results are the table shown here, because the rows
  // below combine both.
  const bool shown = state_ && state_->lastComparison && table_ && state_->results == table_;
  auto* chart = new QChart;
  chart->legend()->setVisible(false);
  if (!shown) {
    comparisonModel_->clear();
    chart->setTitle("No comparison yet: compare with a known pedigree file or the data's pedigree columns");
    comparisonChart_->setChart(chart);
    return;
  }
  const PedigreeComparison& c = *state_->lastComparison;
  std::vector<std::vector<std::string>> rows;
  // Entry 0 is skipped, as individuals count from 1; i is passed on as the individual's number.
  for (size_t i = 1; i < c.rows.size(); ++i) rows.push_back(ComparisonTableRow(c, *table_, i));
  // Fill pairs captions with cells by position, so these seven must keep the order of the cells
  // from ComparisonTableRow.
  Fill(findChild<QSortFilterProxyModel*>("ComparisonProxy"), comparisonModel_,
       {"individual", "known dam", "assigned dam", "dam status", "known sire", "assigned sire", "sire status"}, rows);
  auto* set = new QBarSet("parent slots");
  QStringList labels;
  // Starts at 1 so that the axis keeps a height when all counts are 0.
  int most = 1;
  // One loop fills both bars and labels, which keeps bar s above the name of status s.
  for (int s = 0; s < kParentStatuses; ++s) {
    *set << c.counts[s];
    labels << ParentStatusName(static_cast<ParentStatus>(s));
    most = std::max(most, c.counts[s]);
  }
  auto* series = new QBarSeries;
  series->append(set);
  chart->setTitle("Parent slots by their state against the known pedigree");
  // The series and both axes must be in the chart before attachAxis can link them.
  chart->addSeries(series);
  auto* x = new QBarCategoryAxis;
  x->append(labels);
  auto* y = new QValueAxis;
  // The axis has no range of its own yet; widening gives it the rounded one that holds 0 to most.
  SetRoundTicks(y, RoundTicks(0, most, 5, true), true);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(x);
  series->attachAxis(y);
  comparisonChart_->setChart(chart);
}

// Does nothing without a command runner, and writes nothing when the dialog is cancelled.
void ResultsForm::SaveReportAsked() {
  if (!run_) return;
  run_(
      [](AppState& s, FrontEnd& f) {
        if (const auto path = f.ChooseSaveFile("Save Report", "html"))
          SaveReport(s, WithDefaultExtension(*path, "html"));
      },
      FileKind::Text);
}

}  // namespace tav
