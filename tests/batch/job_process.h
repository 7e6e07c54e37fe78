// Jobs of the batch runner run as processes in a folder of their own: the
// lock and interruption tests start them, signal them and read their files.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tav::testing {

namespace fs = std::filesystem;

inline std::string Content(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline long LineCount(const fs::path& p) {
  const std::string c = Content(p);
  return static_cast<long>(std::count(c.begin(), c.end(), '\n'));
}

// A chain on the 300-record fixture: `blocks` thousand transitions, 100
// samples, every statistic of the designed job.
inline std::string ChainScript(int blocks, const std::string& extra = "") {
  return "open-data " + std::string(TAVOLIN_FIXTURES) +
         "/population_genotypes.dat\n"
         "set useId true\nset idColumn 1\nset useAge true\nset ageColumn 4\n"
         "set useGenotypes true\nset firstGenotypeColumn 7\nset lastGenotypeColumn 18\n"
         "set prior BlockCode\nset totalTransitions " +
         std::to_string(blocks) + "\nset totalInSample 100\n" + extra + "go\nshow completion\n";
}

class JobFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::current_path() /
           ("jobs_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }

  // Starts the batch runner with OPTIONS on SCRIPT in the folder; its output
  // goes to NAME.out and NAME.err.
  pid_t Start(const std::string& script, const std::string& name, std::vector<std::string> options = {}) {
    options.insert(options.begin(), TAVOLIN_BATCH_EXE);
    options.push_back(script);
    std::vector<char*> argv;
    for (std::string& o : options) argv.push_back(o.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      (void)!::freopen((name + ".out").c_str(), "w", stdout);
      (void)!::freopen((name + ".err").c_str(), "w", stderr);
      ::execv(TAVOLIN_BATCH_EXE, argv.data());
      ::_exit(127);
    }
    return pid;
  }
  // The exit status, or 128 + the signal that ended the process.
  static int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // Waits up to 120 s (a sanitizer build under load is slow) for a file of the folder to exist.
  bool AwaitFile(const std::string& name) const {
    for (int k = 0; k < 12000; ++k) {
      if (fs::exists(dir_ / name)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  fs::path dir_;
};

}  // namespace tav::testing
