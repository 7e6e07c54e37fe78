// The Results window on a job of 20,000 individuals and 1,000 samples: from
// the finished table to the pedigree table and the diagram drawn (offscreen).
// Prints the milliseconds of each step and of the whole; the pass mark is 1 s.
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <memory>

#include "app/app.h"
#include "results_data.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  const tav::bench::ResultsData data = tav::bench::MakeResultsData();
  const tav::PairTally tally = tav::bench::CountSamples(data);
  auto table = std::make_shared<const tav::ResultTable>(tav::bench::MakeResultTable(data, tally));
  tav::ResultsForm form([](const std::string&, const std::string&) { return std::optional<std::string>(); });
  form.resize(1100, 720);
  form.show();
  QApplication::processEvents();
  const Clock::time_point start = Clock::now();
  form.Load(table, ".");
  const Clock::time_point loaded = Clock::now();
  form.repaint();  // the pedigree table drawn
  const Clock::time_point tableShown = Clock::now();
  form.findChild<QTabWidget*>("ResultsTabs")->setCurrentIndex(1);
  form.repaint();  // the diagram drawn, fitted to the window
  const Clock::time_point diagramShown = Clock::now();
  auto* view = form.findChild<QTableView*>("ResultsTable");
  view->model()->sort(4, Qt::AscendingOrder);
  const Clock::time_point sorted = Clock::now();
  form.findChild<QLineEdit*>("ResultsFilter")->setText("1999");
  const Clock::time_point filtered = Clock::now();
  std::printf("individuals %d, samples %d\n", data.n, data.samples);
  std::printf("load (model, layout, plots) %.1f ms\n", ms(start, loaded));
  std::printf("table drawn                 %.1f ms\n", ms(loaded, tableShown));
  std::printf("diagram drawn               %.1f ms\n", ms(tableShown, diagramShown));
  std::printf("table and diagram shown     %.1f ms\n", ms(start, diagramShown));
  std::printf("sort by pair frequency      %.1f ms\n", ms(diagramShown, sorted));
  std::printf("filter \"1999\" (%d rows)    %.1f ms\n", view->model()->rowCount(), ms(sorted, filtered));
  return ms(start, diagramShown) < 1000 ? 0 : 1;
}
