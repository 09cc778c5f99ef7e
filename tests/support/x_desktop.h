#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/main_window.h"
#include "support/wait_for.h"

namespace quillon::testing {

// An X desktop driven from a test as a person would, through xdotool: this test's display, or
// that of a nested session whose clients `run` starts (a shell command line in, what it printed
// out).
class TXDesktop {
 public:
  using TRun = std::function<std::string(const std::string&)>;
  explicit TXDesktop(TRun run = OutputOf) : run_(std::move(run)) {}

  std::string Run(const std::string& command) const { return run_(command); }
  bool HasWindowManager() const;

  // The visible windows whose title matches `title`, as xdotool's window ids.
  std::vector<std::string> WindowsNamed(const std::string& title = kMainWindowTitle) const;
  // The titles of the managed windows as the window manager stacks them, the bottom one first.
  std::vector<std::string> StackedTitles() const;
  // Where the first of them is.
  std::optional<TWindowPlace> FindWindow(const std::string& title = kMainWindowTitle) const;
  // The same among the windows of the process `pid`.
  std::optional<TWindowPlace> FindWindowOf(pid_t pid,
                                           const std::string& title = kMainWindowTitle) const;
  // Where the first of them is, with its frame, as the X server has it.
  std::optional<TTruePlace> TruePlace(const std::string& title = kMainWindowTitle) const;
  // The first of them once it shows and the window manager has placed it; a failure of the test
  // case and an empty place when none shows.
  TTruePlace WaitForPlaced(const std::string& title = kMainWindowTitle) const;

  void Click(TPoint at, int button = 1) const;
  // A press, pauses on the way and a release, as a hand drags; a window manager follows it.
  void Drag(TPoint from, TPoint to) const;
  // Right-clicks at `at` and picks item `index` of the popup menu with the keyboard.
  void ChooseFromPopup(TPoint at, int index) const;
  void Keys(const std::string& keys) const;
  // Asks the window manager to raise the first window whose title matches `title` and give it
  // the focus, as a click on its task bar entry does.
  void Activate(const std::string& title) const;
  // Gives that window the focus and presses `keys` there.
  void KeysTo(const std::string& title, const std::string& keys) const;

  // Drags a window by `grip` by (dx, dy) and waits until `where()` has it there; `window` is
  // then where it was seen last. Whether it followed.
  template <typename TPlace, typename TWhere>
  bool DragWindow(TPlace& window, TPoint grip, int dx, int dy, TWhere where) const {
    const int x = window.X + dx, y = window.Y + dy;
    Drag(grip, {grip.X + dx, grip.Y + dy});
    return WaitFor(
        [&] {
          const auto now = where();
          if (now) window = *now;
          return now && now->X == x && now->Y == y;
        },
        std::chrono::seconds(10));
  }

 private:
  std::optional<TWindowPlace> Geometry(const std::vector<std::string>& ids) const;

  TRun run_;
};

}  // namespace quillon::testing
