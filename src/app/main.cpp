// tavolin: the desktop program.
#include <QApplication>

#include "app/app.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tavolin");
  QApplication::setOrganizationName("Tavolin");  // where QSettings keeps folders and geometry
  QApplication::setApplicationVersion(tav::ProgramVersion());
  // No command opens the help file; its name is kept for the Help menu's sake.
  app.setProperty("helpFile", "/usr/share/doc/tavolin/Tavolin.hlp");
  tav::AppState state;
  tav::TForm1 form1(state);
  form1.show();
  return app.exec();
}
