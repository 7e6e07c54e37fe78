// The dialogs of the desktop program and the FrontEnd the commands receive.
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

#include "app/app.h"

namespace tav {

namespace {

std::optional<std::string> LocalPath(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return QFile::encodeName(path).toStdString();
}

std::optional<std::string> AskOpenFile(QWidget* parent) { return LocalPath(QFileDialog::getOpenFileName(parent)); }

std::optional<std::string> AskSaveFile(QWidget* parent, const std::string& title, const std::string& extension) {
  QFileDialog dialog(parent, QString::fromStdString(title));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QString::fromStdString(extension));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return LocalPath(dialog.selectedFiles().first());
}

void ShowBox(QWidget* parent, const std::string& title, const std::string& text, const std::string& detail) {
  MakeMessageBox(parent, title, text, detail)->exec();
}

}  // namespace

Dialogs DefaultDialogs() { return Dialogs{AskOpenFile, AskSaveFile, ShowBox}; }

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

QtFrontEnd::QtFrontEnd(QWidget* parent, const Dialogs& dialogs, std::function<void(const std::string&)> onCompletion,
                       std::function<void(const ProgressReport&)> onProgress)
    : parent_(parent), dialogs_(dialogs), onCompletion_(std::move(onCompletion)), onProgress_(std::move(onProgress)) {}

std::optional<std::string> QtFrontEnd::ChooseOpenFile() { return dialogs_.openFile(parent_); }

std::optional<std::string> QtFrontEnd::ChooseSaveFile(const std::string& title, const std::string& defaultExtension) {
  return dialogs_.saveFile(parent_, title, defaultExtension);
}

void QtFrontEnd::ShowCompletion(const std::string& completion) {
  if (onCompletion_) onCompletion_(completion);
}

void QtFrontEnd::ShowProgress(const ProgressReport& report) {
  if (onProgress_) onProgress_(report);
}

}  // namespace tav
