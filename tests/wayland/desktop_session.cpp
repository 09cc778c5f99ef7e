/*
 * Starts a desktop session script as the test user in a fresh runtime folder, then waits until the
 * script reports an environment or a problem. Run then executes commands as clients of that
 * session, with only that environment. The constructor records any failure in problem_ and stops
 * early, so a failed object has an empty environment. The destructor ends the child process before
 * it deletes the folder.
 */
#include "desktop_session.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/wait_for.h"

namespace quillon::testing {

namespace {

namespace fs = std::filesystem;

constexpr int kSessionStart = 60;  // seconds: software rendering starts slowly on a busy machine

// Reads the whole file. A missing file yields an empty string, so a problem message may lack
// either part.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TDesktopSession::TDesktopSession(const std::string& script, const QImage& wallpaper) {
  if (!(problem_ = user_.Problem()).empty()) return;
  char folder[] = "/tmp/quillon-desktop-XXXXXX";
  if (!mkdtemp(folder)) {
    problem_ = "cannot make a runtime folder";
    return;
  }
  runtime_ = folder;
  const std::string picture = runtime_ + "/wallpaper.png";
  wallpaper.save(QString::fromStdString(picture));
  // A copy in the runtime folder: the session's user may not read the source tree.
  const std::string copy = runtime_ + "/" + fs::path(script).filename().string();
  fs::copy_file(script, copy);
  user_.HandOver(runtime_);
  fs::permissions(runtime_, fs::perms::owner_all);
  session_ = std::make_unique<TChildProcess>(
      user_.AsUser({"env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin", "/bin/sh", copy, runtime_,
                    picture, std::to_string(wallpaper.width()),
                    std::to_string(wallpaper.height())}),
      TChildSetup{.Output = runtime_ + "/session.log"});
  // The wait ends on the first of three signs: the script wrote environment, the script wrote
  // problem, or its process ended without writing either.
  const fs::path ready = runtime_ + "/environment", failed = runtime_ + "/problem";
  if (!WaitFor([&] { return fs::exists(ready) || fs::exists(failed) || !session_->IsRunning(); },
               std::chrono::seconds(kSessionStart))) {
    problem_ = "the desktop session did not start in time";
  } else if (!fs::exists(ready)) {
    // Reached when problem exists or when the script exited early; the log explains the second
    // case.
    problem_ = ReadAll(failed) + ReadAll(runtime_ + "/session.log");
  }
  if (!problem_.empty()) return;
  std::ifstream lines(ready);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) environment_.push_back(line);
}

TDesktopSession::~TDesktopSession() {
  // Ends the session's process before its runtime folder is removed beneath it.
  session_.reset();
  if (!runtime_.empty()) {
    std::error_code ignored;
    fs::remove_all(runtime_, ignored);
  }
}

// For Run("true", 20) the line is "timeout -k 2 20 " + Prefix() + "env -i PATH=... NAME=value ...
// sh -c 'true' 2>&1". The child gets only the session's variables, and stderr joins the returned
// output.
std::string TDesktopSession::Run(const std::string& command, int seconds) const {
  std::string line = "timeout -k 2 " + std::to_string(seconds) + " " + user_.Prefix() +
                     "env -i PATH=/usr/local/bin:/usr/bin:/bin";
  for (const std::string& variable : environment_) line += " " + variable;
  line += " sh -c '" + command + "' 2>&1";
  return OutputOf(line);
}

}  // namespace quillon::testing
