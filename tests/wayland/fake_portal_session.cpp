/*
 * Builds a private session bus, PipeWire, WirePlumber and the fake ScreenCast portal in a fresh
 * temporary folder. Each daemon starts only after the one it needs has shown its socket or ready
 * file. Every daemon gets the same environment, which points its runtime, state, config and home
 * folders into that folder, and all of them write to one log. If a daemon does not come up in
 * time, construction stops and problem_ takes the reason plus that log; daemons already started
 * keep running until destruction.
 */
#include "fake_portal_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace quillon::testing {

TFakePortalSession::TFakePortalSession(int width, int height) {
  char folder[] = "/tmp/quillon-portal-XXXXXX";
  if (!mkdtemp(folder)) {
    problem_ = "cannot make a runtime folder";
    return;
  }
  folder_ = folder;
  chmod(folder, 0755);  // the bus socket is for the program's user too
  const std::string bus = folder_ + "/bus";
  // No service folders: nothing is started on demand, so no real portal can answer.
  std::ofstream(folder_ + "/bus.conf")
      << "<busconfig><type>session</type><listen>unix:path=" << bus
      << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
         "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
         "<allow own=\"*\"/></policy></busconfig>\n";
  const std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + folder_,
                                                "PIPEWIRE_RUNTIME_DIR=" + folder_,
                                                "DBUS_SESSION_BUS_ADDRESS=" + BusAddress(),
                                                "XDG_STATE_HOME=" + folder_ + "/state",
                                                "XDG_CONFIG_HOME=" + folder_ + "/config",
                                                "HOME=" + folder_};
  const std::string log = folder_ + "/daemons.log";
  const auto start = [&](std::vector<std::string> argv) {
    daemons_.push_back(std::make_unique<TTestDaemon>(argv, environment, log));
  };
  // --nofork keeps the bus in the process that TTestDaemon tracks.
  start({"dbus-daemon", "--config-file=" + folder_ + "/bus.conf", "--nofork", "--nopidfile"});
  if (!WaitForPath(bus, 10000)) {
    Fail("dbus-daemon did not start");
    return;
  }
  start({"pipewire"});
  if (!WaitForPath(folder_ + "/pipewire-0", 10000)) {
    Fail("pipewire did not start");
    return;
  }
  // Nothing waits for WirePlumber on its own; the portal's ready file is the next check.
  start({"wireplumber"});
  start({QUILLON_FAKE_PORTAL, folder_, std::to_string(width), std::to_string(height)});
  if (!WaitForPath(folder_ + "/ready", 15000)) {
    Fail("the fake portal did not start");
    return;
  }
}

TFakePortalSession::~TFakePortalSession() {
  while (!daemons_.empty()) daemons_.pop_back();
  if (folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string TFakePortalSession::ReceivedRestoreToken() const {
  std::string token;
  // Empty when the portal has not written the file yet.
  std::getline(std::ifstream(folder_ + "/restore-token"), token);
  return token;
}

void TFakePortalSession::Fail(const std::string& why) {
  std::ifstream log(folder_ + "/daemons.log");
  problem_ = why + "\n" + std::string(std::istreambuf_iterator<char>(log), {});
}

}  // namespace quillon::testing
