#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/program_folder.h"
#include "support/x_desktop.h"

namespace quillon::testing {

// A test case that drives the real program on this test's X display as a person would: a fresh
// program folder, the program started from it and ended with the case. With `windowManager` the
// case runs on a desktop whose windows a window manager places (under with_openbox.sh).
class TDesktopTest : public ::testing::Test {
 protected:
  explicit TDesktopTest(bool windowManager = false) : windowManager_(windowManager) {}

  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    ASSERT_TRUE(!windowManager_ || desktop_.HasWindowManager()) << "no window manager is running";
  }

  // Starts the program from its folder with `arguments`; its process.
  TChildProcess& StartQuillon(const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> argv{folder_.Program()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return Start(argv);
  }
  // The same, and its main window once the window manager has placed it.
  TTruePlace StartPlaced() {
    StartQuillon();
    return desktop_.WaitForPlaced();
  }
  // Starts any program, ended with the case.
  TChildProcess& Start(const std::vector<std::string>& argv, const TChildSetup& setup = {}) {
    programs_.push_back(std::make_unique<TChildProcess>(argv, setup));
    EXPECT_TRUE(programs_.back()->Started()) << argv[0];
    return *programs_.back();
  }

  TProgramFolder folder_{"quillon_desktop"};
  const TXDesktop desktop_;

 private:
  const bool windowManager_;
  std::vector<std::unique_ptr<TChildProcess>> programs_;  // ended before the folder goes
};

}  // namespace quillon::testing
