/*
 * Watches and answers GNOME's screen-share dialog, and counts open Mutter screen casts, by running
 * xdotool and gdbus through Run as clients of the session and parsing what they print.
 */
#include "gnome_session.h"

#include <regex>
#include <string>

#include "support/wait_for.h"

namespace quillon::testing {

using namespace std::chrono_literals;

bool TGnomeSession::AsksToShare() const {
  // xdotool prints one window id per match, so any digit means a visible window titled exactly
  // Screen Share.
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
            // [\s\S]* spans the line breaks of the shell-style geometry output, so the regex
            // captures the window id and then its width.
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
  // True only if the dialog has gone within 10 seconds of the clicks.
  return WaitFor([&] { return !AsksToShare(); }, 10s);
}

int TGnomeSession::OpenScreenCasts() const {
  const std::string tree =
      Run("gdbus introspect --session --recurse --dest org.gnome.Mutter.ScreenCast "
          "--object-path /org/gnome/Mutter/ScreenCast/Session");
  int sessions = 0;
  std::smatch m;
  // Counts each child node line under the Session path, with each match resuming the search after
  // the previous one; each such node is one open screen-cast session.
  for (auto it = tree.cbegin(); std::regex_search(
           it, tree.cend(), m, std::regex(R"(node /org/gnome/Mutter/ScreenCast/Session/\w+ )"));
       it = m.suffix().first)
    ++sessions;
  return sessions;
}

}  // namespace quillon::testing
