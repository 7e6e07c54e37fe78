// GoogleTest with a QApplication on the offscreen platform (also when the
// test list is read at build time, where CTest's environment is not set).
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tavolin");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
