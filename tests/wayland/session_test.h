#pragma once

#include <gtest/gtest.h>

#include <memory>

namespace quillon::testing {

// Test cases sharing one session of `TSession`, which the suite's SetUpTestSuite makes; it ends
// after the suite's last case. A case fails at once when the session does not run.
template <typename TSession>
class TSessionTest : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { session_.reset(); }
  void SetUp() override { ASSERT_EQ(session_->Problem(), ""); }

  static inline std::unique_ptr<TSession> session_;
};

}  // namespace quillon::testing
