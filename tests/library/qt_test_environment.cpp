/*
 * Builds one process-wide test setup that googletest runs before any test and tears down after all
 * of them. Everything lives under a temporary root named after the process id: a fake HOME with
 * XDG data and runtime folders, a program folder with Gifs/, an xdg-open script that logs its
 * arguments and, when dbus-daemon exists, a private session bus. SetUp points environment
 * variables at these and creates the QApplication last, so Qt reads them. TearDown destroys the
 * application, stops the bus, waits for its socket to go and removes the root. The accessors
 * return the globals, which are empty until SetUp has run.
 */
#include "qt_test_environment.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "shared/program_folder.h"
#include "support/wait_for.h"

namespace quillon::testing {

namespace fs = std::filesystem;

namespace {

std::string g_root;
std::string g_programFolder;
std::string g_busAddress;
// Zero means no bus was started, and TearDown then kills nothing.
pid_t g_busPid = 0;

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// A session bus of our own, without service activation, so no real file manager can answer.
void StartPrivateBus() {
  // A nonzero status means dbus-daemon is not on PATH; returning here leaves g_busAddress empty,
  // so SetUp points Qt at an unreachable address and the bus tests skip.
  if (system("command -v dbus-daemon >/dev/null 2>&1") != 0) return;
  const fs::path config = g_root + "/bus.conf";
  // With no service folders in the config nothing is activated on demand. unix:dir= puts the
  // socket file inside the root, which is why TearDown waits for it.
  WriteFile(config,
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:dir=" +
                g_root +
                "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                "<allow own=\"*\"/></policy></busconfig>\n");
  const std::string out = g_root + "/bus.out";
  // --fork lets system() return once the daemon detaches, and both --print flags write to stdout,
  // the address line first and then the pid line, which are read back in that order below.
  const std::string command = "dbus-daemon --config-file=" + config.string() +
                              " --fork --print-address=1 --print-pid=1 >" + out;
  if (system(command.c_str()) != 0) return;
  std::ifstream lines(out);
  std::string address, pid;
  std::getline(lines, address);
  std::getline(lines, pid);
  if (address.empty() || pid.empty()) return;
  g_busAddress = address;
  g_busPid = pid_t(std::stol(pid));
}

// The socket file of a bus at `address` ("unix:path=FILE,guid=..."); empty for another address.
fs::path BusSocket(const std::string& address) {
  const std::string key = "unix:path=";
  if (address.rfind(key, 0) != 0) return {};
  // Prefix test passed, the path runs up to the first comma. For
  // "unix:path=/tmp/x/dbus-abc,guid=12" the comma is at 25, so 25 - 10 = 15 characters give
  // "/tmp/x/dbus-abc". Without a comma, npos minus 10 still takes the rest.
  return address.substr(key.size(), address.find(',') - key.size());
}

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_root = (fs::temp_directory_path() / ("quillon_library_" + std::to_string(getpid()))).string();
    // Clears what an earlier run with the same pid left behind.
    fs::remove_all(g_root);
    fs::create_directories(g_root + "/home/.local/share");
    fs::create_directories(g_root + "/bin");
    fs::create_directories(g_root + "/run");
    // Owner-only access, as the XDG base directory rules ask of a runtime folder.
    fs::permissions(g_root + "/run", fs::perms::owner_all);
    g_programFolder = g_root + "/program/";
    fs::create_directories(g_programFolder + "Gifs");
    SetProgramFolder(g_programFolder);

    const fs::path xdgOpen = g_root + "/bin/xdg-open";
    WriteFile(xdgOpen, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >>'" + g_root +
                           "/xdg-open.log'\necho -- >>'" + g_root + "/xdg-open.log'\n");
    fs::permissions(xdgOpen, fs::perms::owner_all);

    StartPrivateBus();
    setenv("HOME", (g_root + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_root + "/home/.local/share").c_str(), 1);
    // Prepending the root's bin folder makes the logging script win over any real xdg-open.
    setenv("PATH", (g_root + "/bin:" + std::getenv("PATH")).c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (g_root + "/run").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Without a private bus, an address that cannot connect keeps the code under test off the
    // user's real session bus.
    setenv("DBUS_SESSION_BUS_ADDRESS",
           g_busAddress.empty() ? "unix:path=/nonexistent" : g_busAddress.c_str(), 1);
    // QApplication keeps references to argc and argv, so they are members that outlive app_.
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }

  void TearDown() override {
    app_.reset();
    if (g_busPid > 0) {
      kill(g_busPid, SIGTERM);
      // The daemon removes its socket in the folder as it ends; removing the folder meanwhile
      // fails on the vanished socket and leaves the folder behind.
      const fs::path socket = BusSocket(g_busAddress);
      WaitFor([&] { return !fs::exists(socket); }, std::chrono::seconds(5),
              std::chrono::milliseconds(10));
    }
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(g_root, error);
  }

 private:
  int argc_ = 1;
  // A writable buffer, because argv is char**; 16 bytes hold the 13 letters and the terminator.
  char name_[16] = "library_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

// Runs during static initialisation, so the environment is registered before main runs the tests;
// googletest owns the object.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

const std::string& TQtTestEnvironment::Root() {
  return g_root;
}
const std::string& TQtTestEnvironment::ProgramFolder() {
  return g_programFolder;
}
const std::string& TQtTestEnvironment::BusAddress() {
  return g_busAddress;
}

}  // namespace quillon::testing
