// tavolin: the desktop program.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "app/app.h"

namespace {

// --help and --version answer before any window (or display) is needed.
bool AnsweredAtOnce(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-v")) {
      std::printf("tavolin %s\n", tav::ProgramVersion());
      return true;
    }
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::printf(
          "usage: tavolin [QT OPTIONS]    open the windows (data, job control, memo, results)\n"
          "       tavolin --help | --version\n\n"
          "Pedigree reconstruction from genetic markers, ages and sexes. Result files are written\n"
          "to the current directory. Help > User Guide (F1) explains every window and setting;\n"
          "tavolin-batch runs the same commands from a script without a display.\n\n"
          "  --help, -h     print this text and exit\n"
          "  --version, -v  print the version and exit\n"
          "Qt's own options apply, e.g. -platform offscreen, -style NAME.\n");
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnsweredAtOnce(argc, argv)) return 0;
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tavolin");
  QApplication::setOrganizationName("Tavolin");  // where QSettings keeps folders and geometry
  QApplication::setApplicationVersion(tav::ProgramVersion());
  // No command opens the help file; its name is kept for the Help menu's sake.
  app.setProperty("helpFile", "/usr/share/doc/tavolin/Tavolin.hlp");
  tav::AppState state;
  tav::TForm1 form1(state);
  form1.ShowAtStart();
  return app.exec();
}
