// Draws the README's picture of the desktop program: the example opened, its
// columns ticked, frequencies synthesised, genotypes simulated and relabelled,
// the windows tiled.
//   readme_screenshot SOURCE_DIR OUT.png      (run under xvfb-run)
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "app/app.h"
#include "example_folder.h"

int main(int argc, char** argv) {
  if (argc != 3) return std::fprintf(stderr, "usage: readme_screenshot SOURCE_DIR OUT.png\n"), 2;
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tavolin");
  tav::test::EnterExampleFolder(argv[1]);
  tav::test::ExampleFrame frame(1100, 720);
  tav::TForm1& form1 = frame.form1;
  tav::test::PrepareExampleData(form1.Form4());
  form1.findChild<QAction*>("Tile1")->trigger();
  const QString out = argv[2];
  QTimer::singleShot(800, [&] {
    const bool saved = form1.grab().save(out, "PNG");
    app.exit(saved ? 0 : 1);
  });
  return app.exec();
}
