// "StudyForm": a simulation study of the current job settings, run by the
// same command as the batch runner's study, and its plots.
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app.h"
#include "app/form_parts.h"

namespace tav {

using namespace parts;

namespace {

// The view starts with an empty chart, which Replace() later swaps and deletes.
QChartView* PlotView(const char* name) {
  auto* view = new QChartView(new QChart);
  view->setObjectName(name);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumHeight(240);
  return view;
}

// setChart hands the old chart back to the caller, so it must be deleted here or each study would
// leave one behind. It is deleted after the swap, when the view no longer uses it.
void Replace(QChartView* view, QChart* chart) {
  QChart* old = view->chart();
  view->setChart(chart);
  delete old;
}

}  // namespace

// Builds the controls and names them; Request(), SetRunning(), ShowProgress() and ShowStudy() find
// them again by these names without a null check, so a renamed control must be changed there too.
// The buttons are not connected here.
StudyForm::StudyForm(QWidget* parent) : QWidget(parent) {
  setObjectName("StudyForm");
  setWindowTitle("Simulation Study");
  auto* grid = new QGridLayout;
  AddField(grid, 0, "StudyReplicatesLabel", "Replicates (K)", "StudyReplicatesEdit")->setText("50");
  AddField(grid, 1, "StudyRangeLabel", "Replicate range (A..B, empty: all)", "StudyRangeEdit");
  QLineEdit* folder = AddField(grid, 2, "StudyFolderLabel", "Output folder (empty: no files)", "StudyFolderEdit");
  folder->setText("study");
  grid->setColumnStretch(2, 1);  // the fields stay beside their labels
  folder->setToolTip("replicates.csv, calibration.csv, summary.csv ... go here, relative to the Current Directory");
  auto* buttons = new QHBoxLayout;
  QPushButton* run = Button("StudyRunButton", "Run", true);
  run->setToolTip(
      "Simulate genotypes through the reference pedigree K times, run the job settings on each and "
      "compare with the reference");
  QPushButton* stop = Button("StudyStopButton", "Stop");
  // Nothing runs at first; SetRunning() swaps the two buttons.
  stop->setEnabled(false);
  auto* progress = new QProgressBar;
  progress->setObjectName("StudyProgress");
  progress->setRange(0, 100);
  // A new progress bar has no value and shows no percentage until one is set.
  progress->setValue(0);
  buttons->addWidget(run);
  buttons->addWidget(stop);
  buttons->addWidget(progress, 1);
  auto* summary = new QLabel(
      "Uses the job control window's settings, the Data Table's reference pedigree and the "
      "Allele Frequency Table.");
  summary->setObjectName("StudySummary");
  summary->setWordWrap(true);
  accuracy_ = PlotView("StudyAccuracyPlot");
  calibration_ = PlotView("StudyCalibrationPlot");
  auto* plots = new QHBoxLayout;
  plots->addWidget(accuracy_);
  plots->addWidget(calibration_);
  // In a scroll area, so that a tile lower than the fields and plots scrolls
  // them instead of stretching the window past the tile.
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  layout->addWidget(summary);
  layout->addLayout(plots, 1);
  auto* outer = new QVBoxLayout(this);
  // The content's own layout already has margins; a second set would indent the scroll area.
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(Scrolled(content));
  resize(900, 560);
}

// Passes the fields on as text without checking them. Blanks around the range and the folder are
// removed, so a field holding only blanks counts as empty: all replicates, or no files.
StudyRequest StudyForm::Request() const {
  StudyRequest request;
  request.replicates = findChild<QLineEdit*>("StudyReplicatesEdit")->text().toStdString();
  request.range = findChild<QLineEdit*>("StudyRangeEdit")->text().trimmed().toStdString();
  request.folder = findChild<QLineEdit*>("StudyFolderEdit")->text().trimmed().toStdString();
  return request;
}

// Keeps one of Run and Stop enabled at a time. The bar is reset at the start and not at the end,
// so it keeps its last position after a run.
void StudyForm::SetRunning(bool running) {
  findChild<QPushButton*>("StudyRunButton")->setEnabled(!running);
  findChild<QPushButton*>("StudyStopButton")->setEnabled(running);
  if (running) ShowProgress(0);
}

void StudyForm::ShowProgress(double fraction) {
  // Expects a fraction from 0 to 1 and cuts off the rest: 0.427 shows 42, and 100 appears only
  // once the fraction reaches 1.
  findChild<QProgressBar*>("StudyProgress")->setValue(static_cast<int>(fraction * 100));
}

// Both charts are rebuilt from all scores passed in, not extended, so the caller must pass the
// full list. An empty summary leaves the label's present text.
void StudyForm::ShowStudy(const std::vector<ReplicateScore>& scores, const QString& summary) {
  Replace(accuracy_, AccuracyChart(scores));
  Replace(calibration_, CalibrationChart(scores));
  if (!summary.isEmpty()) findChild<QLabel*>("StudySummary")->setText(summary);
}

}  // namespace tav
