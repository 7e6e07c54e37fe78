// The README pictures run in a neutral folder holding a copy of the bundled
// example, so no picture shows a path of the machine it was taken on.
#pragma once

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

#include "app/app.h"

namespace tav::test {

// Copies SOURCE_DIR/examples/population.dat into the temporary folder
// "tavolin-example" and makes that folder the current directory.
inline void EnterExampleFolder(const QString& sourceDir) {
  const QString folder = QDir::temp().filePath("tavolin-example");
  QDir().mkpath(folder);
  QFile::remove(folder + "/population.dat");
  QFile::copy(sourceDir + "/examples/population.dat", folder + "/population.dat");
  QDir::setCurrent(folder);
}

// In the data window DATA: "Open Data File" (the dialog answers the example),
// the identifier, pedigree, age, sex and group columns ticked, frequencies
// synthesised, genotypes simulated and the columns relabelled.
inline void PrepareExampleData(QWidget* data) {
  auto tick = [data](const char* box, const char* edit, const char* column) {
    data->findChild<QCheckBox*>(box)->click();
    auto* field = data->findChild<QLineEdit*>(edit);
    field->setText(column);
    emit field->textEdited(column);
  };
  data->findChild<QPushButton*>("Button1")->click();
  tick("CheckBox8", "Edit26", "1");
  tick("CheckBox1", "Edit13", "2");
  tick("CheckBox2", "Edit14", "4");
  tick("CheckBox3", "Edit15", "5");
  tick("CheckBox6", "Edit20", "6");
  data->findChild<QPushButton*>("Button6")->click();  // "Add to Table"
  data->findChild<QPushButton*>("Button4")->click();  // "Simulate Genetic Data"
  data->findChild<QPushButton*>("Button2")->click();  // "Relabel Columns"
}

// The frame the pictures are taken of: a fresh state whose open dialog answers
// the example in the current folder, shown at WIDTH x HEIGHT.
// (The frame copies its dialogs when made, so they are complete before it.)
struct ExampleFrame {
  ExampleFrame(int width, int height) {
    form1.resize(width, height);
    form1.show();
  }
  static Dialogs ExampleDialogs() {
    Dialogs dialogs = DefaultDialogs();
    dialogs.openFile = [](QWidget*, FileKind) { return std::optional<std::string>("population.dat"); };
    return dialogs;
  }
  AppState state;
  TForm1 form1{state, ExampleDialogs()};
};

}  // namespace tav::test
