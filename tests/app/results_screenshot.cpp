// Draws the README's pictures of the Results window after the README's
// example job: the pedigree diagram with one individual selected, and the plots.
//   results_screenshot SOURCE_DIR DIAGRAM.png PLOTS.png      (run under xvfb-run)
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

#include "app/app.h"
#include "example_folder.h"

int main(int argc, char** argv) {
  if (argc != 4) return std::fprintf(stderr, "usage: results_screenshot SOURCE_DIR DIAGRAM.png PLOTS.png\n"), 2;
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tavolin");
  tav::test::EnterExampleFolder(argv[1]);
  tav::AppState state;
  tav::Dialogs dialogs = tav::DefaultDialogs();
  dialogs.openFile = [](QWidget*, tav::FileKind) { return std::optional<std::string>("population.dat"); };
  dialogs.confirm = nullptr;  // a fresh folder every time: nothing to ask
  tav::TForm1 form1(state, dialogs);
  form1.resize(1100, 760);
  form1.show();
  // The README's example job.
  form1.RunCommand(tav::LoadDataTableFile);
  const std::pair<const char*, const char*> settings[] = {
      {"useId", "true"},  {"idColumn", "1"},  {"usePedigree", "true"},          {"pedigreeColumn", "2"},
      {"useAge", "true"}, {"ageColumn", "4"}, {"syntheticDistribution", "Zipf"}};
  for (const auto& [key, value] : settings) tav::SetSetting(state, *tav::FindSetting(key), value);
  form1.RunCommand([](tav::AppState& s, tav::FrontEnd&) { tav::AddSyntheticFrequencies(s); });
  form1.RunCommand([](tav::AppState& s, tav::FrontEnd&) { tav::SimulateGeneticData(s); });
  tav::SetSetting(state, *tav::FindSetting("distance"), "true");
  form1.Go();
  tav::ResultsForm* results = form1.Results();
  auto* tabs = results->findChild<QTabWidget*>("ResultsTabs");
  auto* diagram = results->findChild<tav::PedigreeDiagramView*>("PedigreeDiagram");
  tabs->setCurrentIndex(1);
  QTimer::singleShot(300, [&] {
    diagram->ShowRecord(122);  // ID 1122: two candidate pairs in the samples
  });
  QTimer::singleShot(900, [&] {
    bool saved = form1.grab().save(argv[2], "PNG");
    tabs->setCurrentIndex(2);
    QTimer::singleShot(500, [&, saved]() mutable {
      saved = form1.grab().save(argv[3], "PNG") && saved;
      app.exit(saved ? 0 : 1);
    });
  });
  return app.exec();
}
