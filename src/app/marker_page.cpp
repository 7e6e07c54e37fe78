// The data window's "Marker Statistics" tab: the table of ComputeMarkerReport
// as the command gives it, and its summary line. Nothing here computes.
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/app.h"
#include "app/form_parts.h"

namespace tav {

// Builds the tab's buttons, summary label and read-only table, and later fills that table from a
// finished MarkerReport. The two methods share no field: the widgets are found again by object
// name, so the page must already be in the form's widget tree when a report arrives. A new report
// replaces the whole table and the summary text.
QWidget* TForm4::MakeMarkerPage() {
  auto* page = new QWidget;
  page->setObjectName("MarkerSheet");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(parts::Button("MarkerStatisticsButton", "Compute Marker Statistics"));
  buttons->addWidget(parts::Button("MarkerSaveButton", "Save as CSV..."));
  auto* summary = new QLabel(QString::fromStdString(
      "Marker statistics of the data table (and, after a job, the mismatches of its assignments of probability " +
      FloatToStr(kConfidentAssignment) + " or more)."));
  summary->setObjectName("MarkerSummary");
  summary->setWordWrap(true);
  buttons->addWidget(summary, 1);
  auto* table = new QTableWidget;
  table->setObjectName("MarkerTable");
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSortingEnabled(false);
  table->verticalHeader()->setVisible(false);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(buttons);
  layout->addWidget(table, 1);
  return page;
}

void TForm4::ShowMarkerStatistics(const MarkerReport& report) {
  auto* table = findChild<QTableWidget*>("MarkerTable");
  const StringArray header = MarkerStatisticsHeader();
  // A null pointer stands for "no mismatches"; the column count below tests the same optional, so
  // the rows and the header stay in step.
  const std::vector<StringArray> rows =
      MarkerStatisticsRows(report.table, report.mismatches ? &*report.mismatches : nullptr);
  // The mismatch columns only when a job gave them.
  const int columns = report.mismatches ? static_cast<int>(header.size()) : kMarkerStatisticColumns;
  // clear() drops the old items and header labels but keeps the dimensions, so both counts are set
  // anew.
  table->clear();
  table->setColumnCount(columns);
  table->setRowCount(static_cast<int>(rows.size()));
  QStringList labels;
  for (int c = 0; c < columns; ++c) labels << QString::fromStdString(header[static_cast<size_t>(c)]);
  table->setHorizontalHeaderLabels(labels);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    for (int c = 0; c < columns; ++c) {
      // setItem hands the item to the table, which deletes it at the next clear().
      auto* item = new QTableWidgetItem(QString::fromStdString(rows[static_cast<size_t>(r)][static_cast<size_t>(c)]));
      // Column 0 keeps the default left alignment; the columns after it line up on the right.
      if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table->setItem(r, c, item);
    }
  table->resizeColumnsToContents();
  findChild<QLabel*>("MarkerSummary")->setText(QString::fromStdString(report.summary));
}

}  // namespace tav
