/*
 * Runs a headless sway compositor for tests. The constructor makes a private runtime folder,
 * writes a config around the wallpaper, hands the folder to the session's user and starts sway
 * through a shell. It then polls the folder for the Wayland socket and for the display file that
 * the config's exec line writes. The first failure sets problem_ and ends construction early.
 * SwayMsg and Grim both work through Run, which builds an `env -i` command line from Environment,
 * so they see only the socket and display found at startup.
 */
#include "sway_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/wait_for.h"

namespace quillon::testing {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

TSwaySession::TSwaySession(const QImage& wallpaper, const std::string& extraConfig) {
  // mkdtemp fills in the trailing XXXXXX in place, so the array must be writable; on failure
  // runtime_ stays empty and the destructor removes nothing.
  char folder[] = "/tmp/quillon-sway-XXXXXX";
  if (!mkdtemp(folder)) {
    problem_ = "cannot make a runtime folder";
    return;
  }
  runtime_ = folder;
  if (!user_.Problem().empty()) {
    problem_ = user_.Problem();
    return;
  }

  const std::string picture = runtime_ + "/wallpaper.png";
  wallpaper.save(QString::fromStdString(picture));
  // The exec line has sway's shell write the DISPLAY it was given into the "display" file, which
  // the constructor reads last.
  std::ofstream(runtime_ + "/config")
      << "xwayland enable\n"
      << "output HEADLESS-1 mode " << wallpaper.width() << "x" << wallpaper.height()
      << " position 0 0 bg " << picture << " stretch\n"
      << "default_border none\n"
      << "exec echo $DISPLAY > " << runtime_ << "/display\n"
      << extraConfig;
  HandOver(runtime_);
  if (chmod(runtime_.c_str(), 0700) != 0) problem_ = "cannot hand over the runtime folder";
  if (!problem_.empty()) return;

  // `env -i` drops the test's environment; socket_ and xDisplay_ are still empty here, so
  // Environment() adds neither WAYLAND_DISPLAY nor DISPLAY.
  const std::string command = "exec " + user_.Prefix() + "env -i " + Environment() +
                              " WLR_BACKENDS=headless WLR_RENDERER=pixman"
                              " WLR_LIBINPUT_NO_DEVICES=1 sway -c " +
                              runtime_ + "/config >" + runtime_ + "/sway.log 2>&1";
  // Its own process group, so whatever sway leaves behind ends with it.
  sway_ = std::make_unique<TChildProcess>(std::vector<std::string>{"/bin/sh", "-c", command});
  if (!sway_->Started()) {
    problem_ = "cannot start sway";
    return;
  }
  const bool started = WaitFor(
      [&] {
        for (const auto& entry : fs::directory_iterator(runtime_)) {
          const std::string name = entry.path().filename().string();
          // A wayland-N entry that is not its .lock file is taken as the socket; the wait also
          // ends once sway has exited, leaving socket_ empty so the check below reports the log's
          // first line.
          if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) {
            socket_ = entry.path().string();
            return true;
          }
        }
        return !sway_->IsRunning();
      },
      20s);
  if (!started || socket_.empty()) {
    problem_ = "sway did not start: " + ReadFirstLine(runtime_ + "/sway.log");
    return;
  }
  // If XWayland never reports a display, xDisplay_ stays empty but problem_ is not set, so callers
  // must check XDisplay() themselves.
  WaitFor([&] { return !(xDisplay_ = ReadFirstLine(runtime_ + "/display")).empty(); }, 10s);
}

TSwaySession::~TSwaySession() {
  // sway ends before its folder is removed, so the folder is not deleted under a running
  // compositor.
  sway_.reset();
  if (!runtime_.empty()) {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(runtime_, ignored);
  }
}

std::vector<std::string> TSwaySession::AsUser(std::vector<std::string> argv) const {
  return user_.AsUser(std::move(argv));
}

void TSwaySession::HandOver(const std::string& path) const {
  user_.HandOver(path);
}

std::string TSwaySession::Environment() const {
  return "PATH=/usr/local/bin:/usr/bin:/bin HOME=" + runtime_ + " XDG_RUNTIME_DIR=" + runtime_ +
         (socket_.empty() ? "" : " WAYLAND_DISPLAY=" + socket_) +
         (xDisplay_.empty() ? "" : " DISPLAY=" + xDisplay_);
}

std::string TSwaySession::Run(const std::string& command, int seconds) const {
  // timeout sends TERM after `seconds` and KILL two seconds later; `command` sits inside single
  // quotes, so it must not hold one, and stderr is merged into the returned text.
  const std::string line = "timeout -k 2 " + std::to_string(seconds) + " " + user_.Prefix() +
                           "env -i " + Environment() + " sh -c '" + command + "' 2>&1";
  return OutputOf(line);
}

bool TSwaySession::SwayMsg(const std::string& arguments) const {
  for (const auto& entry : fs::directory_iterator(runtime_)) {
    const std::string name = entry.path().filename().string();
    // The first sway-ipc.* socket in the folder is used; "accepted" is echoed only when swaymsg
    // exits with 0.
    if (name.rfind("sway-ipc.", 0) == 0)
      return Run("swaymsg -s " + entry.path().string() + " " + arguments + " && echo accepted")
                 .find("accepted") != std::string::npos;
  }
  return false;
}

QImage TSwaySession::Grim(int x, int y, int w, int h) const {
  const std::string path = runtime_ + "/grim.png";
  Run("grim -g \"" + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
      std::to_string(h) + "\" " + path);
  QImage image(QString::fromStdString(path));
  fs::remove(path);
  // One fixed format, so a successful grab compares pixel for pixel with RGB32 images.
  return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace quillon::testing
