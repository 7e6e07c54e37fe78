// What a desktop program remembers and how its windows meet the screen: the
// file dialogs' filters and last folders, the frame's geometry, fitting a
// window into the available screen.
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include "app/app.h"

namespace tav {

namespace {

// Keeps window placement and dialog folders in QSettings and brings restored windows back to where
// the screen can show them. A FileKind picks the filters a dialog offers and, through the short
// names here, the settings key of its last folder. Windows are stored under a name from the
// caller, which must be the same for saving and restoring. Both restore functions end in
// FitToScreen, since the screen may have changed in between.
const char* FileKindName(FileKind kind) {
  switch (kind) {
    case FileKind::DataTable: return "dataTable";
    case FileKind::FrequencyTable: return "frequencyTable";
    case FileKind::Text: return "text";
    case FileKind::Csv: return "csv";
  }
  return "other";
}

// DataTable gives dialogs/dataTable/folder. The key is stored between runs, so changing a name
// loses the folder remembered under the old one.
QString FolderKey(FileKind kind) { return QString("dialogs/") + FileKindName(kind) + "/folder"; }

}  // namespace

QStringList FileFilters(FileKind kind) {
  QStringList filters;
  switch (kind) {
    case FileKind::DataTable:
      filters << "Data tables (*.dat *.txt *.csv *.tsv *.gen)"
              << "CSV files (*.csv)"
              << "Genepop files (*.gen *.txt)"
              << "SNP panels (*.vcf *.vcf.gz *.bcf *.bed *.ped *.raw)";
      break;
    case FileKind::FrequencyTable: filters << "Frequency tables (*.txt *.frq *.dat)"; break;
    case FileKind::Text: filters << "Text files (*.txt)"; break;
    case FileKind::Csv: filters << "CSV files (*.csv)"; break;
  }
  filters << "All Files (*)";
  return filters;
}

FileKind SaveFileKind(const std::string& defaultExtension) {
  if (defaultExtension == "dat") return FileKind::DataTable;
  if (defaultExtension == "csv") return FileKind::Csv;
  return FileKind::Text;
}

QString LastFolder(FileKind kind) { return QSettings().value(FolderKey(kind)).toString(); }

void RememberFolder(FileKind kind, const QString& chosenFile) {
  // A cancelled dialog passes an empty path, which must not replace the folder remembered from an
  // earlier choice.
  if (chosenFile.isEmpty()) return;
  QSettings().setValue(FolderKey(kind), QFileInfo(chosenFile).absolutePath());
}

void FitToScreen(QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  // Before the first show the decorations are not known: leave room for them.
  QSize decorations = window->frameGeometry().size() - window->size();
  if (decorations.width() <= 0 && decorations.height() <= 0) decorations = QSize(8, 32);
  // A room of 1366 by 728 less decorations of 8 by 32 leaves 1358 by 696, so a window of 1400 by
  // 650 becomes 1358 by 650. The limit itself does not drop below 200 by 150.
  const QSize most = (room.size() - decorations).expandedTo(QSize(200, 150));
  if (window->width() > most.width() || window->height() > most.height())
    window->resize(window->size().boundedTo(most));
  const QSize outer = window->size() + decorations;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires. A frame as wide as the room or wider then starts at its left edge.
  const int x = std::clamp(window->x(), room.left(), room.left() + std::max(0, room.width() - outer.width()));
  const int y = std::clamp(window->y(), room.top(), room.top() + std::max(0, room.height() - outer.height()));
  if (QPoint(x, y) != window->pos()) window->move(x, y);
}

void RestoreWindow(QMainWindow* window, const QString& name) {
  QSettings settings;
  settings.beginGroup("windows/" + name);
  // With nothing stored the byte array is empty, and restoreGeometry leaves the window as it was
  // built.
  window->restoreGeometry(settings.value("geometry").toByteArray());
  window->restoreState(settings.value("state").toByteArray());
  settings.endGroup();
  FitToScreen(window);
}

void SaveWindow(const QMainWindow* window, const QString& name) {
  QSettings settings;
  settings.beginGroup("windows/" + name);
  settings.setValue("geometry", window->saveGeometry());
  settings.setValue("state", window->saveState());
  settings.endGroup();
}

void RestoreGeometry(QWidget* window, const QString& name) {
  // This is the key SaveWindow writes through its group, so one name should serve one window
  // across both pairs of functions.
  window->restoreGeometry(QSettings().value("windows/" + name + "/geometry").toByteArray());
  FitToScreen(window);
}

void SaveGeometry(const QWidget* window, const QString& name) {
  QSettings().setValue("windows/" + name + "/geometry", window->saveGeometry());
}

}  // namespace tav
