#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session_test.h"
#include "support/child_process.h"
#include "support/main_window.h"
#include "support/program_folder.h"
#include "support/record_by_hand.h"
#include "support/x_desktop.h"

namespace quillon::testing {

// Test cases sharing one session that run the real program in the session, through XWayland, driven
// with xdotool as a person would: a fresh program folder the session's user owns, the program's
// output in its log, shown when the case fails.
template <typename TSession>
class TSessionAppTest : public TSessionTest<TSession> {
 protected:
  using TSessionTest<TSession>::session_;

  void TearDown() override {
    quillon_.reset();
    if (::testing::Test::HasFailure())
      std::printf("quillon's output:\n%s\n", folder_.Log().c_str());
  }

  // Starts the program as the session's user, with `environment` over the test's; a program
  // started before ends first.
  void StartQuillon(std::vector<std::string> environment) {
    quillon_.reset();
    session_->HandOver(folder_.Path().string());
    environment.push_back("QT_QPA_PLATFORM=xcb");
    quillon_ = std::make_unique<TChildProcess>(
        session_->AsUser({folder_.Program()}),
        TChildSetup{.Environment = environment, .Output = folder_.LogPath()});
  }

  // The main window once it shows.
  std::optional<TWindowPlace> WaitForWindow() const {
    std::optional<TWindowPlace> window;
    WaitFor([&] { return (window = desktop_.FindWindow()).has_value(); }, std::chrono::seconds(20));
    return window;
  }

  // Records for a second and a half with the viewfinder's Record button, doing `meanwhile`
  // first; the new GIF.
  GiflibAnimation Record(const TWindowPlace& viewfinder,
                         const std::function<void()>& meanwhile = {}) const {
    return RecordByHand(desktop_, ViewfinderButton(viewfinder, kRecordButtonLeft),
                        std::chrono::milliseconds(1500), folder_, meanwhile);
  }

  TProgramFolder folder_{"quillon_wayland"};
  const TXDesktop desktop_{[](const std::string& command) { return session_->Run(command); }};
  std::unique_ptr<TChildProcess> quillon_;
};

}  // namespace quillon::testing
