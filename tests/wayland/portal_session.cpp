/*
 * Builds a private session in a fresh runtime folder: its own dbus-daemon, pipewire and
 * wireplumber, then either the test's fake portal or xdg-desktop-portal-wlr under the real portal.
 * Each step waits for the file or bus name its daemon makes; on a timeout Fail records why, along
 * with the shared daemons.log, and later steps are skipped, so callers must check Problem(). Every
 * child gets the environment set in the constructor, so all share one bus and one PipeWire socket.
 * The fake portal is steered and read through files in that folder.
 */
#include "portal_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/wait_for.h"

namespace quillon::testing {

namespace {

using namespace std::chrono_literals;

// Daemons show they are ready by creating a socket or file, so this polls for the path every 25 ms
// until `limit` passes.
bool WaitForPath(const std::string& path, std::chrono::milliseconds limit) {
  return WaitFor([&] { return std::filesystem::exists(path); }, limit, 25ms);
}

}  // namespace

TPortalSession::TPortalSession() {
  char folder[] = "/tmp/quillon-portal-XXXXXX";
  // mkdtemp fills in the XXXXXX in place; on failure folder_ stays empty, so the destructor
  // deletes nothing and the factories return at once.
  if (!mkdtemp(folder)) {
    problem_ = "cannot make a runtime folder";
    return;
  }
  folder_ = folder;
  chmod(folder, 0755);  // the bus socket is for the program's user too
  const std::string bus = folder_ + "/bus";
  // No service folders: nothing is started on demand.
  std::ofstream(folder_ + "/bus.conf")
      << "<busconfig><type>session</type><listen>unix:path=" << bus
      << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
         "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
         "<allow own=\"*\"/></policy></busconfig>\n";
  // Runtime, state, config and home all point into the folder, so the daemons' files stay inside
  // it and go when it is removed.
  environment_ = {"XDG_RUNTIME_DIR=" + folder_,
                  "PIPEWIRE_RUNTIME_DIR=" + folder_,
                  "DBUS_SESSION_BUS_ADDRESS=" + BusAddress(),
                  "XDG_STATE_HOME=" + folder_ + "/state",
                  "XDG_CONFIG_HOME=" + folder_ + "/config",
                  "HOME=" + folder_};
  // --nofork keeps dbus-daemon in the started process instead of a forked background one.
  Start({"dbus-daemon", "--config-file=" + folder_ + "/bus.conf", "--nofork", "--nopidfile"});
  if (!WaitForPath(bus, 10s)) {
    Fail("dbus-daemon did not start");
    return;
  }
  Start({"pipewire"});
  // pipewire-0 is pipewire's socket under PIPEWIRE_RUNTIME_DIR; wireplumber is started only once
  // it exists.
  if (!WaitForPath(folder_ + "/pipewire-0", 10s)) {
    Fail("pipewire did not start");
    return;
  }
  Start({"wireplumber"});
}

std::unique_ptr<TPortalSession> TPortalSession::Fake(int width, int height) {
  std::unique_ptr<TPortalSession> session(new TPortalSession());
  // A failed base session is returned with its problem set rather than as null.
  if (!session->problem_.empty()) return session;
  session->Start(
      {QUILLON_FAKE_PORTAL, session->folder_, std::to_string(width), std::to_string(height)});
  if (!WaitForPath(session->folder_ + "/ready", 15s))
    session->Fail("the fake portal did not start");
  return session;
}

std::unique_ptr<TPortalSession> TPortalSession::Wlr(const std::string& waylandDisplay,
                                                    const std::string& output) {
  std::unique_ptr<TPortalSession> session(new TPortalSession());
  if (!session->problem_.empty()) return session;
  const std::string config = session->folder_ + "/xdpw.conf";
  // chooser_type=none has xdpw share the named output without showing a chooser.
  std::ofstream(config) << "[screencast]\noutput_name=" << output << "\nchooser_type=none\n";
  const std::vector<std::string> desktop = {"WAYLAND_DISPLAY=" + waylandDisplay,
                                            "XDG_CURRENT_DESKTOP=sway"};
  session->Start({"/usr/libexec/xdg-desktop-portal-wlr", "-c", config}, desktop);
  session->Start({"/usr/libexec/xdg-desktop-portal"}, desktop);
  // It takes the portal's name a moment after it starts; nothing starts it on demand here.
  const std::string owned = "dbus-send --bus=" + session->BusAddress() +
                            " --print-reply --dest=org.freedesktop.DBus / "
                            "org.freedesktop.DBus.NameHasOwner "
                            "string:org.freedesktop.portal.Desktop 2>/dev/null";
  // 100 tries 100 ms apart give the portal about 10 seconds to own its name.
  for (int tries = 0; tries < 100; ++tries) {
    if (OutputOf(owned).find("true") != std::string::npos) return session;
    usleep(100000);
  }
  session->Fail("xdg-desktop-portal did not take its name");
  return session;
}

// Popping from the back ends the daemons newest first, the bus last; the folder goes after, with
// errors ignored.
TPortalSession::~TPortalSession() {
  while (!daemons_.empty()) daemons_.pop_back();
  if (folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void TPortalSession::Start(const std::vector<std::string>& argv,
                           const std::vector<std::string>& extraEnvironment) {
  std::vector<std::string> environment = environment_;
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  // Every child writes to the one daemons.log that Fail later appends to the problem.
  daemons_.push_back(std::make_unique<TChildProcess>(
      argv, TChildSetup{.Environment = environment, .Output = folder_ + "/daemons.log"}));
}

bool TPortalSession::StartsScreenCast(std::string& why) const {
  // A program of its own: a process has one session bus, and a portal may never answer.
  const std::string command = "DBUS_SESSION_BUS_ADDRESS=" + BusAddress() + " timeout -k 2 30 " +
                              QUILLON_PORTAL_PROBE + " " + folder_ + "/probe-token 2>&1";
  why.clear();
  int status = -1;
  // stderr is merged into the pipe, so `why` gathers all the probe prints; if popen fails, status
  // stays -1 and the answer is false.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) why += buffer;
    status = pclose(pipe);
  }
  while (!why.empty() && std::isspace(static_cast<unsigned char>(why.back()))) why.pop_back();
  // pclose gives the wait status, which is zero only when the probe exited 0 before the timeout.
  return status == 0;
}

std::string TPortalSession::ReceivedRestoreToken() const {
  std::string token;
  // Only the first line is read; a missing file gives an empty token.
  std::getline(std::ifstream(folder_ + "/restore-token"), token);
  return token;
}

void TPortalSession::EndSharing() const {
  // An empty file named stop is the signal the fake portal watches for.
  std::ofstream(folder_ + "/stop");
}

void TPortalSession::Fail(const std::string& why) {
  std::ifstream log(folder_ + "/daemons.log");
  problem_ = why + "\n" + std::string(std::istreambuf_iterator<char>(log), {});
}

}  // namespace quillon::testing
