#include "gnome_session.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "support/wait_for.h"
#include "test_daemon.h"

namespace quillon::testing {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kMonitorStart = 60;  // seconds: software rendering starts slowly on a busy machine

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TGnomeSession::TGnomeSession(const QImage& wallpaper) {
  if (!(problem_ = user_.Problem()).empty()) return;
  char folder[] = "/tmp/quillon-gnome-XXXXXX";
  if (!mkdtemp(folder)) {
    problem_ = "cannot make a runtime folder";
    return;
  }
  runtime_ = folder;
  const std::string picture = runtime_ + "/wallpaper.png";
  wallpaper.save(QString::fromStdString(picture));
  // A copy in the runtime folder: the session's user may not read the source tree.
  fs::copy_file(QUILLON_GNOME_SESSION_SCRIPT, runtime_ + "/gnome_session.sh");
  user_.HandOver(runtime_);
  fs::permissions(runtime_, fs::perms::owner_all);
  session_ = std::make_unique<TTestDaemon>(
      user_.AsUser({"env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin", "/bin/sh",
                    runtime_ + "/gnome_session.sh", runtime_, picture,
                    std::to_string(wallpaper.width()), std::to_string(wallpaper.height())}),
      std::vector<std::string>{}, runtime_ + "/session.log");
  const fs::path ready = runtime_ + "/environment", failed = runtime_ + "/problem";
  if (!WaitFor([&] { return fs::exists(ready) || fs::exists(failed) || !session_->IsRunning(); },
               std::chrono::seconds(kMonitorStart))) {
    problem_ = "the GNOME session did not start in time";
  } else if (!fs::exists(ready)) {
    problem_ = ReadAll(failed) + ReadAll(runtime_ + "/session.log");
  }
  if (!problem_.empty()) return;
  std::ifstream lines(ready);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) environment_.push_back(line);
}

TGnomeSession::~TGnomeSession() {
  session_.reset();
  if (!runtime_.empty()) {
    std::error_code ignored;
    fs::remove_all(runtime_, ignored);
  }
}

std::string TGnomeSession::Run(const std::string& command, int seconds) const {
  std::string line = "timeout -k 2 " + std::to_string(seconds) + " " + user_.Prefix() +
                     "env -i PATH=/usr/local/bin:/usr/bin:/bin";
  for (const std::string& variable : environment_) line += " " + variable;
  line += " sh -c '" + command + "' 2>&1";
  return OutputOf(line);
}

bool TGnomeSession::AsksToShare() const {
  return std::regex_search(Run("xdotool search --onlyvisible --name \"^Screen Share$\""),
                           std::regex(R"(\d+)"));
}

bool TGnomeSession::ShareTheMonitor(std::chrono::seconds wait) const {
  std::smatch m;
  std::string dialog;
  if (!WaitFor(
          [&] {
            dialog =
                Run("xdotool search --onlyvisible --name \"^Screen Share$\" "
                    "getwindowgeometry --shell %1");
            return std::regex_search(dialog, m, std::regex(R"(WINDOW=(\d+)[\s\S]*WIDTH=(\d+))"));
          },
          wait))
    return false;
  const std::string window = m[1];
  const int width = std::stoi(m[2]);
  // GNOME 43's dialog: the list of monitors below the title bar, Share at its right end.
  Run("xdotool mousemove --window " + window + " " + std::to_string(width / 2) +
      " 228 click 1 sleep 0.5 mousemove --window " + window + " " + std::to_string(width - 107) +
      " 77 click 1");
  return WaitFor([&] { return !AsksToShare(); }, 10s);
}

int TGnomeSession::OpenScreenCasts() const {
  const std::string tree =
      Run("gdbus introspect --session --recurse --dest org.gnome.Mutter.ScreenCast "
          "--object-path /org/gnome/Mutter/ScreenCast/Session");
  int sessions = 0;
  std::smatch m;
  for (auto it = tree.cbegin(); std::regex_search(
           it, tree.cend(), m, std::regex(R"(node /org/gnome/Mutter/ScreenCast/Session/\w+ )"));
       it = m.suffix().first)
    ++sessions;
  return sessions;
}

}  // namespace quillon::testing
