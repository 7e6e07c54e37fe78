// Draws the README's picture of the simulation study window: the bundled
// example with synthetic frequencies and simulated genotypes, "Suggest"
// pressed, then a 50-replicate study of the designed job settings.
//   study_screenshot SOURCE_DIR OUT.png      (run under xvfb-run)
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "app/app.h"
#include "example_folder.h"

namespace {

void Type(QWidget* form, const char* edit, const QString& text) {
  auto* field = form->findChild<QLineEdit*>(edit);
  field->setText(text);
  emit field->textEdited(text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return std::fprintf(stderr, "usage: study_screenshot SOURCE_DIR OUT.png\n"), 2;
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tavolin");
  tav::test::EnterExampleFolder(argv[1]);
  tav::test::ExampleFrame frame(1100, 720);
  tav::TForm1& form1 = frame.form1;
  tav::test::PrepareExampleData(form1.Form4());
  Type(form1.Form2(), "SeedEdit", "2026");
  form1.Form2()->findChild<QPushButton*>("SuggestButton")->click();
  form1.findChild<QAction*>("SimulationStudy1")->trigger();
  tav::StudyForm* study = form1.Study();
  Type(study, "StudyReplicatesEdit", "50");
  Type(study, "StudyFolderEdit", "study");
  study->findChild<QPushButton*>("StudyRunButton")->click();
  const QString out = argv[2];
  QTimer::singleShot(800, [&] {
    const bool saved = form1.grab().save(out, "PNG");
    app.exit(saved ? 0 : 1);
  });
  return app.exec();
}
