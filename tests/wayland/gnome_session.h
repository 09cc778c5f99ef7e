#pragma once

#include <QImage>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "test_daemon.h"
#include "test_user.h"

namespace quillon::testing {

// A headless GNOME Shell (Mutter's virtual monitor, XWayland, software rendering) with
// PipeWire and GNOME's own screen-cast portal, in a runtime folder of its own, for one test
// program. `wallpaper`, of the monitor's size, is the desktop's background. It runs as the
// user of TTestUser; everything it started ends with it.
class TGnomeSession {
 public:
  explicit TGnomeSession(const QImage& wallpaper);
  ~TGnomeSession();
  TGnomeSession(const TGnomeSession&) = delete;
  TGnomeSession& operator=(const TGnomeSession&) = delete;

  // Empty when the session runs; else why not, with the shell's first error.
  const std::string& Problem() const { return problem_; }
  // What a client of the session needs ("NAME=value": its buses, displays, folders).
  const std::vector<std::string>& Environment() const { return environment_; }
  std::vector<std::string> AsUser(std::vector<std::string> argv) const {
    return user_.AsUser(std::move(argv));
  }
  void HandOver(const std::string& path) const { user_.HandOver(path); }
  // Runs a shell command line as a client of the session for at most `seconds`; returns what it
  // printed.
  std::string Run(const std::string& command, int seconds = 20) const;

  // Answers the portal's "Screen Share" dialog as a person would: picks the monitor and presses
  // Share. False when no dialog came within `wait`.
  bool ShareTheMonitor(std::chrono::seconds wait) const;
  // Whether a dialog of the portal shows now.
  bool AsksToShare() const;
  // How many screen casts Mutter has open (what the desktop's sharing indicator shows).
  int OpenScreenCasts() const;

 private:
  TTestUser user_;
  std::string runtime_;
  std::string problem_;
  std::vector<std::string> environment_;
  std::unique_ptr<TTestDaemon> session_;
};

}  // namespace quillon::testing
