// Draws the user guide's pictures of every window: the program as it starts,
// then after the guide's first job on the bundled example (the data window and
// its frequency tab, the job control window and its sibling page, the memo, the
// Results window's three tabs) and the guide itself.
//   guide_screenshots SOURCE_DIR OUT_DIR [WORK_DIR]      (run under xvfb-run)
// WORK_DIR (default: the neutral temporary folder "tavolin-example", whose path
// the pictures show) is emptied and receives the example and the job's files.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"

namespace {

struct Shot {
  const char* file;
  std::function<void()> show;  // brings the window to the front
  bool grabFrame = true;       // false: show() saved its own picture
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4)
    return std::fprintf(stderr, "usage: guide_screenshots SOURCE_DIR OUT_DIR [WORK_DIR]\n"), 2;
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tavolin");
  // A neutral folder, so the pictures show no path of the machine they were taken on.
  const QString folder = argc == 4 ? QDir(argv[3]).absolutePath() : QDir::temp().filePath("tavolin-example");
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  QFile::copy(QString(argv[1]) + "/examples/population.dat", folder + "/population.dat");
  QFile::copy(QString(argv[1]) + "/tests/batch/cases/import_csv/fish.csv", folder + "/fish.csv");
  QDir::setCurrent(folder);
  const QString out = argv[2];
  QDir().mkpath(out);
  tav::AppState state;
  tav::Dialogs dialogs = tav::DefaultDialogs();
  std::string answer = "population.dat";
  dialogs.openFile = [&](QWidget*, tav::FileKind) { return std::optional<std::string>(answer); };
  dialogs.confirm = nullptr;  // a fresh folder: nothing to ask
  bool saved = true;
  // A failure is reported, never left waiting in a message box.
  dialogs.showMessage = [&](QWidget*, const std::string& title, const std::string& text, const std::string& detail) {
    std::fprintf(stderr, "%s: %s %s\n", title.c_str(), text.c_str(), detail.c_str());
    saved = false;
  };
  tav::TForm1 form1(state, dialogs);
  form1.resize(1100, 760);
  form1.show();

  auto trigger = [&](const char* action) { form1.findChild<QAction*>(action)->trigger(); };
  auto tab = [&](QWidget* form, const char* name, int index) {
    form->findChild<QTabWidget*>(name)->setCurrentIndex(index);
  };
  // The guide's first job: the example with its columns, synthetic
  // frequencies, simulated genotypes, then Go.
  auto firstJob = [&] {
    form1.RunCommand(tav::LoadDataTableFile);
    const std::pair<const char*, const char*> settings[] = {
        {"useId", "true"},  {"idColumn", "1"},  {"usePedigree", "true"}, {"pedigreeColumn", "2"}, {"useAge", "true"},
        {"ageColumn", "4"}, {"useSex", "true"}, {"sexColumn", "5"},      {"useGroup", "true"},    {"groupColumn", "6"}};
    for (const auto& [key, value] : settings) tav::SetSetting(state, *tav::FindSetting(key), value);
    form1.RunCommand([](tav::AppState& s, tav::FrontEnd&) { tav::RelabelDataColumns(s); });
    form1.RunCommand([](tav::AppState& s, tav::FrontEnd&) { tav::AddSyntheticFrequencies(s); });
    form1.RunCommand([](tav::AppState& s, tav::FrontEnd&) { tav::SimulateGeneticData(s); });
    form1.RunCommand([](tav::AppState& s, tav::FrontEnd&) { tav::RelabelDataColumns(s); });
    form1.Go();
  };
  tav::ResultsForm* results = form1.Results();
  size_t next = 0;
  const std::vector<Shot> shots = {
      {"start.png", [] {}},
      {"import.png",
       [&] {
         // The import preview is modal: drawn and cancelled once it is up.
         auto* wait = new QTimer(&app);
         QObject::connect(wait, &QTimer::timeout, [&, wait] {
           auto* preview = qobject_cast<QDialog*>(QApplication::activeModalWidget());
           if (!preview || !preview->isVisible()) return;
           wait->stop();
           wait->deleteLater();
           QTimer::singleShot(300, preview, [&, preview] {
             if (!preview->grab().save(out + "/import.png", "PNG")) saved = false;
             preview->reject();
           });
         });
         wait->start(100);
         answer = "fish.csv";
         form1.RunCommand([](tav::AppState& s, tav::FrontEnd& f) { tav::ImportDataFile(s, f, {}); });
         answer = "population.dat";
       },
       false},
      {"data.png",
       [&] {
         firstJob();
         trigger("DataForm1");
         tab(form1.Form4(), "PageControl1", 0);
       }},
      {"frequencies.png", [&] { tab(form1.Form4(), "PageControl1", 1); }},
      {"control.png", [&] { trigger("ControlForm1"); }},
      {"siblings.png", [&] { trigger("SiblingGroups1"); }},
      {"memo.png", [&] { trigger("MemoForm1"); }},
      {"results-table.png",
       [&] {
         trigger("Results1");
         tab(results, "ResultsTabs", 0);
         // The offspring of the second cohort, with their parents and frequencies.
         auto* table = results->findChild<QTableView*>("ResultsTable");
         table->scrollTo(table->model()->index(139, 0), QAbstractItemView::PositionAtBottom);
         table->scrollTo(table->model()->index(116, 0), QAbstractItemView::PositionAtTop);
       }},
      {"results-diagram.png",
       [&] {
         tab(results, "ResultsTabs", 1);
         results->findChild<tav::PedigreeDiagramView*>("PedigreeDiagram")->ShowRecord(122);
       }},
      {"results-plots.png", [&] { tab(results, "ResultsTabs", 2); }},
      {"study.png",
       [&] {
         trigger("SimulationStudy1");
         QWidget* study = form1.Study();
         study->findChild<QLineEdit*>("StudyReplicatesEdit")->setText("5");
         study->findChild<QLineEdit*>("StudyFolderEdit")->setText("study");
         study->findChild<QPushButton*>("StudyRunButton")->click();
       }},
      {"guide.png", [&] { form1.ShowGuide("Job control window: demography and error tolerance"); }},
  };
  // One picture after another, each after the window has been drawn.

  std::function<void()> take = [&] {
    if (next == shots.size()) return app.exit(saved ? 0 : 1);
    shots[next].show();
    QTimer::singleShot(400, [&] {
      const QString path = out + "/" + shots[next].file;
      QWidget* window = std::string(shots[next].file) == "guide.png" ? static_cast<QWidget*>(form1.Guide()) : &form1;
      if (shots[next].grabFrame && !window->grab().save(path, "PNG")) saved = false;
      std::printf("%s\n", qPrintable(path));
      ++next;
      take();
    });
  };
  QTimer::singleShot(300, take);
  // However slow the machine, a picture that never comes fails the run.
  QTimer::singleShot(100000, [&] {
    std::fprintf(stderr, "guide_screenshots: no picture after %zu of %zu\n", next, shots.size());
    QApplication::exit(1);
  });
  return app.exec();
}
