#pragma once

#include <string>

namespace quillon::testing {

// The folders of the test run: everything lives under one temporary root that also holds HOME,
// so the desktop trash is a temporary folder too.
struct TQtTestEnvironment {
  static const std::string& Root();
  // The program folder; its Gifs/ folder is emptied before every test.
  static const std::string& ProgramFolder();
  static std::string Trash() { return Root() + "/home/.local/share/Trash"; }
  // File the fake xdg-open appends its arguments to (one line each, then "--").
  static std::string XdgOpenLog() { return Root() + "/xdg-open.log"; }
  // Address of the private session bus, empty when dbus-daemon is missing.
  static const std::string& BusAddress();
};

}  // namespace quillon::testing
