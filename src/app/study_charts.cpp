// Plots of studies and of several chains: per-replicate accuracy, the
// calibration of reported frequencies, the chains' score traces and their
// diagnostics table. The numbers come from the core; these only draw them.
#include <QChart>
#include <QHeaderView>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTableWidget>
#include <QValueAxis>
#include <cmath>

#include "app/app.h"

namespace tav {

namespace {

// The axis has no parent here; it passes to the chart when the caller adds it.
QValueAxis* Axis(const QString& title, double lo, double hi) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setRange(lo, hi);
  return axis;
}

}  // namespace

// Puts ticks at multiples of the step, counted from 0 and not from the axis's lower end: with step
// 5 on a range of 0.5 to 12.5 they stand at 5 and 10. With widen the range becomes the rounded
// one; without it the caller's range stays.
void SetRoundTicks(QValueAxis* axis, const AxisTicks& ticks, bool widen) {
  if (widen) axis->setRange(ticks.lo, ticks.hi);
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(0);
  axis->setTickInterval(ticks.step);
  // Builds a printf format: 2 decimals give "%.2f".
  axis->setLabelFormat(QString("%.%1f").arg(ticks.decimals));
}

namespace {

// The series joins the chart first because attachAxis works only between members of the same
// chart. The callers have added x and y before they call this.
void Attach(QChart* chart, QXYSeries* series, QValueAxis* x, QValueAxis* y) {
  chart->addSeries(series);
  series->attachAxis(x);
  series->attachAxis(y);
}

// Five significant digits, so 1234.567 reads 1234.6. A missing value becomes an empty cell, and
// infinity is spelled out by sign.
QString Cell(double v) {
  if (std::isnan(v)) return "";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return QString::number(v, 'g', 5);
}

}  // namespace

// Draws three lines over the replicate number. The caller owns the chart until a view takes it.
QChart* AccuracyChart(const std::vector<ReplicateScore>& replicates) {
  auto* chart = new QChart;
  chart->setTitle("Accuracy per replicate");
  const char* names[] = {"exactly right", "recall", "precision"};
  QLineSeries* series[3];
  for (int k = 0; k < 3; ++k) {
    series[k] = new QLineSeries;
    series[k]->setName(names[k]);
    series[k]->setPointsVisible(true);
  }
  // Replicates come in ascending order.
  const int first = replicates.empty() ? 1 : replicates.front().replicate;
  // Without replicates both ends are 1, which gives an empty plot from 0.5 to 1.5. The ends come
  // from the first and last entries, so an unsorted list would cut points off.
  const int last = replicates.empty() ? 1 : replicates.back().replicate;
  for (const ReplicateScore& score : replicates) {
    // The order of the values must match names above, since k selects both the line and its
    // number.
    const ReplicateAccuracy a = AccuracyOf(score);
    const double values[] = {a.exactlyRight, a.recall, a.precision};
    for (int k = 0; k < 3; ++k)
      if (!std::isnan(values[k])) series[k]->append(a.replicate, values[k]);
  }
  // Each replicate at a tick of its number (every second or fifth one of many).
  QValueAxis* x = Axis("replicate", first - 0.5, last + 0.5);
  // Does not widen, so the half step of margin at each side stays: replicates 1 to 10 span 0.5 to
  // 10.5, and the outer points do not sit on the frame.
  SetRoundTicks(x, RoundTicks(first, last, 10, true), false);
  QValueAxis* y = Axis("fraction", 0, 1);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  for (QLineSeries* s : series) Attach(chart, s, x, y);
  return chart;
}

// Two vertical scales share the horizontal one: fractions on the left from 0 to 1, and numbers of
// assignments on the right. The counts show how much data stands behind each point of the line.
QChart* CalibrationChart(const std::vector<ReplicateScore>& replicates) {
  auto* chart = new QChart;
  chart->setTitle("Calibration: fraction right against reported frequency");
  QValueAxis* x = Axis("reported frequency (mean of the bin)", 0, 1);
  QValueAxis* y = Axis("fraction right", 0, 1);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  auto* diagonal = new QLineSeries;
  diagonal->setName("perfect calibration");
  diagonal->setPen(QPen(Qt::gray, 1, Qt::DashLine));
  diagonal->append(0, 0);
  diagonal->append(1, 1);
  Attach(chart, diagonal, x, y);
  auto* observed = new QLineSeries;
  observed->setName("fraction right");
  observed->setPointsVisible(true);
  auto* counts = new QScatterSeries;
  counts->setName("assignments in the bin");
  counts->setMarkerSize(7);
  // Starting at 1 keeps the right axis from collapsing to 0..0 when there are no points. It is 64
  // bits wide to match the counts in std::max.
  int64_t most = 1;
  const std::vector<CalibrationPlotPoint> points = CalibrationPlot(replicates);
  for (const CalibrationPlotPoint& p : points) most = std::max(most, p.assignments);
  QValueAxis* n = Axis("assignments", 0, static_cast<double>(most));
  SetRoundTicks(n, RoundTicks(0, static_cast<double>(most), 5, true), true);
  chart->addAxis(n, Qt::AlignRight);
  for (const CalibrationPlotPoint& p : points) {
    observed->append(p.reported, p.fractionRight);
    counts->append(p.reported, static_cast<double>(p.assignments));
  }
  Attach(chart, observed, x, y);
  // Uses n, not y: on the fraction axis a count above 1 would fall outside the plot.
  Attach(chart, counts, x, n);
  return chart;
}

QChart* ChainTracesChart(const ChainDiagnostics& diagnostics) {
  auto* chart = new QChart;
  chart->setTitle("Score traces of the chains (bits)");
  // Begins as an inverted range that the first sample turns into a real one. A NaN sample changes
  // neither end, as its comparisons are false.
  double lo = INFINITY, hi = -INFINITY;
  size_t longest = 1;
  for (const std::vector<double>& t : diagnostics.traces) {
    longest = std::max(longest, t.size());
    for (const double v : t) lo = std::min(lo, v), hi = std::max(hi, v);
  }
  // Still inverted means there was no sample to measure, so 0..1 stands in.
  if (!(lo <= hi)) lo = 0, hi = 1;
  // Equal scores would give an axis without height; a constant 5 is drawn on 4..6.
  if (lo == hi) lo -= 1, hi += 1;
  QValueAxis* x = Axis("sample", 1, static_cast<double>(longest));
  SetRoundTicks(x, RoundTicks(1, static_cast<double>(longest), 8, true), false);
  QValueAxis* y = Axis("score", lo, hi);
  SetRoundTicks(y, RoundTicks(lo, hi), true);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  for (size_t c = 0; c < diagnostics.traces.size(); ++c) {
    auto* line = new QLineSeries;
    line->setName(QString("chain %1").arg(c + 1));
    const std::vector<double>& t = diagnostics.traces[c];
    // Samples count from 1, like the axis. A shorter chain just ends earlier.
    for (size_t k = 0; k < t.size(); ++k) line->append(static_cast<double>(k + 1), t[k]);
    Attach(chart, line, x, y);
  }
  return chart;
}

// One row for each chain and a last one for all chains together, hence the extra row. The split
// R-hat compares chains, so it appears in the last row alone.
QTableWidget* ChainDiagnosticsTable(const ChainDiagnostics& diagnostics) {
  const QStringList headers = {"chain",      "seed",     "acceptance rate", "samples",
                               "score mean", "score sd", "score ESS",       "split R-hat"};
  auto* table = new QTableWidget(static_cast<int>(diagnostics.chains.size()) + 1, headers.size());
  table->setObjectName("ChainDiagnosticsTable");
  table->setHorizontalHeaderLabels(headers);
  table->verticalHeader()->setVisible(false);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto row = [table](int r, const QString& chain, const QString& seed, const ChainSummary& s, const QString& rhat) {
    const QStringList cells = {chain,
                               seed,
                               Cell(s.acceptanceRate),
                               QString::number(s.samples),
                               Cell(s.scoreMean),
                               Cell(s.scoreSd),
                               Cell(s.scoreEss),
                               rhat};
    // The table takes ownership of the items.
    for (int c = 0; c < cells.size(); ++c) table->setItem(r, c, new QTableWidgetItem(cells[c]));
  };
  int r = 0;
  for (const ChainSummary& s : diagnostics.chains) row(r++, QString::number(s.chain), QString::number(s.seed), s, "");
  // After the loop r equals the number of chains, which is the index of the last row.
  row(r, "all", "", diagnostics.all, Cell(diagnostics.splitRHat));
  table->resizeColumnsToContents();
  return table;
}

}  // namespace tav
