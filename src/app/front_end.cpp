// The dialogs of the desktop program and the FrontEnd the commands receive.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "app/app.h"

namespace tav {

namespace {

// A chosen file's folder becomes the process's current directory, as common
// file dialogs do, so the results of the next job land beside the data.
std::optional<std::string> LocalPath(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  QDir::setCurrent(QFileInfo(path).absolutePath());
  // encodeName turns the path into the bytes the file system expects. The absolute form stays
  // valid when a later choice moves the current directory.
  return QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString();
}

// Returns true only for the button labelled ACCEPT, which is also the one Enter presses. Cancel
// and Escape give false, because the clicked button itself is compared and not the result of exec,
// which is no standard code for a custom button.
bool AskToConfirm(QWidget* parent, const std::string& title, const std::string& text, const std::string& detail,
                  const std::string& accept) {
  QMessageBox box(parent);
  box.setWindowTitle(QString::fromStdString(title));
  box.setText(QString::fromStdString(text));
  box.setInformativeText(QString::fromStdString(detail));
  box.setIcon(QMessageBox::Question);
  QPushButton* yes = box.addButton(QString::fromStdString(accept), QMessageBox::AcceptRole);
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(yes);
  box.exec();
  return box.clickedButton() == yes;
}

// Starts in the current directory, which LocalPath moves to the folder of a chosen file. Choosing
// a folder here does not move it.
std::optional<std::string> AskFolder(QWidget* parent) {
  const QString folder = QFileDialog::getExistingDirectory(parent, "Results Folder", QDir::currentPath());
  if (folder.isEmpty()) return std::nullopt;
  return QFile::encodeName(folder).toStdString();
}

// Both dialogs start in the folder last used for the kind of file and offer
// its filters first.
std::optional<std::string> AskOpenFile(QWidget* parent, FileKind kind) {
  // getOpenFileName takes its filters as one string separated by double semicolons. On cancel the
  // path is empty: RememberFolder ignores it and LocalPath turns it into nullopt.
  const QString path = QFileDialog::getOpenFileName(parent, QString(), LastFolder(kind), FileFilters(kind).join(";;"));
  RememberFolder(kind, path);
  return LocalPath(path);
}

std::optional<std::string> AskSaveFile(QWidget* parent, const std::string& title, const std::string& extension) {
  const FileKind kind = SaveFileKind(extension);
  // A dialog object takes the place of the static call used for opening, because the default
  // suffix has to be set on it: with csv, typing results gives results.csv.
  QFileDialog dialog(parent, QString::fromStdString(title), LastFolder(kind));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(FileFilters(kind));
  dialog.setDefaultSuffix(QString::fromStdString(extension));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  RememberFolder(kind, dialog.selectedFiles().first());
  return LocalPath(dialog.selectedFiles().first());
}

void ShowBox(QWidget* parent, const std::string& title, const std::string& text, const std::string& detail) {
  MakeMessageBox(parent, title, text, detail)->exec();
}

// MakeMessageBox sets the warning icon, so it is replaced before the box runs. The empty detail
// text adds no details button.
void ShowInformation(QWidget* parent, const std::string& title, const std::string& text) {
  std::unique_ptr<QMessageBox> box = MakeMessageBox(parent, title, text, "");
  box->setIcon(QMessageBox::Information);
  box->exec();
}

}  // namespace

// The functions are matched to Dialogs by position, so a new one must go where its field stands.
Dialogs DefaultDialogs() {
  return Dialogs{AskOpenFile, AskSaveFile,       ShowBox,         AskToConfirm,
                 AskFolder,   ShowImportPreview, ShowInformation, ShowPanelImportPreview};
}

// Builds the box without running it, so a caller can still change it, as ShowInformation does. The
// caller owns the result and must let go of it before PARENT is destroyed, which would delete its
// child too.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const std::string& title, const std::string& text,
                                            const std::string& detail) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setWindowTitle(QString::fromStdString(title));
  box->setText(QString::fromStdString(text));
  if (!detail.empty()) box->setDetailedText(QString::fromStdString(detail));
  box->setIcon(QMessageBox::Warning);
  box->setStandardButtons(QMessageBox::Ok);
  return box;
}

QtFrontEnd::QtFrontEnd(QWidget* parent, const Dialogs& dialogs, FileKind openKind,
                       std::function<void(const std::string&)> onCompletion,
                       std::function<void(const ProgressReport&)> onProgress)
    : parent_(parent),
      dialogs_(dialogs),
      openKind_(openKind),
      onCompletion_(std::move(onCompletion)),
      onProgress_(std::move(onProgress)) {}

std::optional<std::string> QtFrontEnd::ChooseOpenFile() { return dialogs_.openFile(parent_, openKind_); }

std::optional<std::string> QtFrontEnd::ChooseSaveFile(const std::string& title, const std::string& defaultExtension) {
  return dialogs_.saveFile(parent_, title, defaultExtension);
}

// Completion, status and progress callbacks are optional, and an empty one drops the message.
// onStatus is not a constructor argument and has to be set on the object afterwards.
void QtFrontEnd::ShowCompletion(const std::string& completion) {
  if (onCompletion_) onCompletion_(completion);
}

// Having no reviewImport function counts as consent: the import goes on with the table and options
// as they are. CONVERTED is then left untouched, so a true result does not promise that it holds a
// value. ReviewPanelImport treats an absent dialog the same way.
bool QtFrontEnd::ReviewImport(SourceTable& table, ImportOptions& options, std::optional<ImportedData>& converted) {
  return !dialogs_.reviewImport || dialogs_.reviewImport(parent_, table, options, converted);
}

bool QtFrontEnd::ReviewPanelImport(const std::string& path, ImportOptions& options) {
  return !dialogs_.reviewPanelImport || dialogs_.reviewPanelImport(parent_, path, options);
}

void QtFrontEnd::ShowStatus(const std::string& text) {
  if (onStatus) onStatus(text);
}

void QtFrontEnd::ShowProgress(const ProgressReport& report) {
  if (onProgress_) onProgress_(report);
}

}  // namespace tav
