// The data window on a SNP panel of 5,000 samples x 60,000 loci held packed
// (offscreen): the grid shown after the import, then scrolled across every
// column in 100 steps and down every row in 100 steps, each step drawn.
// Prints the milliseconds of each and the slowest step; the pass mark is a
// slowest step under 50 ms.
#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/app.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  constexpr int32_t kSamples = 5000, kLoci = 60000;
  tav::AppState state;
  std::vector<tav::PanelLocus> loci(kLoci);
  for (int32_t l = 0; l < kLoci; ++l)
    loci[static_cast<size_t>(l)] = {"snp" + std::to_string(l + 1), "1", l + 1, {"A", "G"}};
  auto panel = std::make_shared<tav::GenotypeStore>(kSamples, std::move(loci));
  for (int32_t l = 1; l <= kLoci; ++l)
    for (int32_t i = 1; i <= kSamples; ++i) panel->SetCode(i, l, static_cast<uint8_t>((i * 7 + l) % 4));
  state.panel = panel;
  state.data.Resize(3, kSamples + 1);
  state.originalIds.assign(kSamples + 1, "");
  for (int32_t i = 1; i <= kSamples; ++i) {
    state.data.SetCell(0, i, std::to_string(i));
    state.data.SetCell(1, i, std::to_string(i));
    state.data.SetCell(2, i, "2");
    state.originalIds[static_cast<size_t>(i)] = "S" + std::to_string(i);
  }
  tav::TextGridModel model(state.data, nullptr,
                           [&state](int col, int row) { return tav::DataCellShown(state, col, row); });
  model.ShowPanel(&state.panel);
  QTableView* view = tav::MakeGridView("StringGrid1", &model, nullptr);
  view->resize(1000, 600);
  const Clock::time_point start = Clock::now();
  view->show();
  (void)view->grab();
  const Clock::time_point shown = Clock::now();
  double slowest = 0;
  auto scroll = [&](QScrollBar* bar) {
    const Clock::time_point begin = Clock::now();
    for (int step = 1; step <= 100; ++step) {
      const Clock::time_point a = Clock::now();
      bar->setValue(bar->maximum() * step / 100);
      (void)view->grab();  // drawn
      slowest = std::max(slowest, ms(a, Clock::now()));
    }
    return ms(begin, Clock::now());
  };
  const double across = scroll(view->horizontalScrollBar());
  const double down = scroll(view->verticalScrollBar());
  std::printf("panel %d samples x %d loci, %d columns\n", kSamples, kLoci, model.columnCount());
  std::printf("shown                 %.1f ms\n", ms(start, shown));
  std::printf("across, 100 steps     %.1f ms\n", across);
  std::printf("down, 100 steps       %.1f ms\n", down);
  std::printf("slowest step          %.1f ms\n", slowest);
  return slowest < 50 ? 0 : 1;
}
