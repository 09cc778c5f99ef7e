#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

namespace quillon::testing {

// A fixture base for widget tests: one QApplication for the suite, on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise, gone before the exit handlers run (which would tear Qt
// down in the wrong order).
class QtApplicationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "quillon_widget_tests";
    static char* argv[] = {name, nullptr};
    application_ = std::make_unique<QApplication>(argc, argv);
  }
  static void TearDownTestSuite() { application_.reset(); }

 private:
  static inline std::unique_ptr<QApplication> application_;
};

}  // namespace quillon::testing
