// The README pictures run in a neutral folder holding a copy of the bundled
// example, so no picture shows a path of the machine it was taken on.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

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

}  // namespace tav::test
