// The windows under test: a fresh state and frame per test, run in a temporary
// directory, with every dialog answered by the test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"

namespace tav::test {

struct ShownMessage {
  std::string title, text, detail;
};

// Answers the open and save dialogs from a queue (an empty queue cancels) and
// records what was asked and every message box.
struct ScriptedDialogs {
  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> asked;   // "open" or "save <title> <extension>"
  std::vector<FileKind> openKinds;  // the kind of each open dialog
  std::vector<ShownMessage> messages;

  std::optional<std::string> Next() {
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // The questions, the folder choice and the import preview stay empty: each
  // then takes its documented default.
  Dialogs Make() {
    Dialogs d;
    d.openFile = [this](QWidget*, FileKind kind) {
      asked.push_back("open");
      openKinds.push_back(kind);
      return Next();
    };
    d.saveFile = [this](QWidget*, const std::string& title, const std::string& extension) {
      asked.push_back("save " + title + " " + extension);
      return Next();
    };
    d.showMessage = [this](QWidget*, const std::string& title, const std::string& text, const std::string& detail) {
      messages.push_back({title, text, detail});
    };
    return d;
  }
};

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    char pattern[] = "/tmp/tavolin-app-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
    dialogs_ = ScriptedDialogs{};
    state_ = std::make_unique<AppState>();
    form1_ = std::make_unique<TForm1>(*state_, dialogs_.Make());
    form1_->show();
  }
  void TearDown() override {
    form1_.reset();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

  template <class W = QWidget>
  W* Find(QWidget* form, const char* name) {
    W* w = form->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << "no control " << name;
    return w;
  }
  // Replaces the text of a field by typing.
  void Type(QWidget* form, const char* edit, const QString& text) {
    auto* field = Find<QLineEdit>(form, edit);
    field->selectAll();
    QTest::keyClicks(field, text);
  }
  QAction* Action(const char* name) { return Find<QAction>(form1_.get(), name); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  const std::vector<std::string>& MemoLines() const { return state_->memo.Lines(); }

  std::filesystem::path previous_, dir_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<TForm1> form1_;
};

inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string ExamplePath() { return std::string(TAVOLIN_SOURCE_DIR) + "/examples/population.dat"; }

}  // namespace tav::test
