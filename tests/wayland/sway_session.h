#pragma once

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "test_user.h"

namespace quillon::testing {

// A headless sway (pixman renderer, XWayland, a wallpaper painted by swaybg) for one test
// program, in a runtime folder of its own. sway refuses to run as root, so as root it runs as
// the user "quillon-test" (created when missing). Everything it started ends with it.
class TSwaySession {
 public:
  TSwaySession(const QImage& wallpaper, const std::string& extraConfig = {});
  ~TSwaySession();
  TSwaySession(const TSwaySession&) = delete;
  TSwaySession& operator=(const TSwaySession&) = delete;

  // Empty when sway runs; else why not.
  const std::string& Problem() const { return problem_; }
  // The compositor's socket as an absolute path, usable as WAYLAND_DISPLAY by any user.
  const std::string& WaylandDisplay() const { return socket_; }
  // XWayland's display (":N"), empty until sway has said it.
  const std::string& XDisplay() const { return xDisplay_; }
  const std::string& RuntimeFolder() const { return runtime_; }

  // `argv` run as the session's user (through setpriv when running as root).
  std::vector<std::string> AsUser(std::vector<std::string> argv) const;
  // Gives `path` and what it holds to the session's user.
  void HandOver(const std::string& path) const;

  // Runs a shell command line as the session's user, in its environment, for at most
  // `seconds`; returns what it printed.
  std::string Run(const std::string& command, int seconds = 20) const;
  // Runs swaymsg with `arguments` on this session's IPC socket; true when sway accepted it.
  bool SwayMsg(const std::string& arguments) const;
  // grim's screenshot of an area of the layout; null when grim fails.
  QImage Grim(int x, int y, int w, int h) const;

 private:
  std::string Environment() const;

  std::string runtime_;
  std::string socket_;
  std::string xDisplay_;
  std::string problem_;
  TTestUser user_;
  std::unique_ptr<TChildProcess> sway_;
};

}  // namespace quillon::testing
