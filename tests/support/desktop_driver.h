#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <tuple>

#include "support/wait_for.h"

namespace quillon::testing {

// Drives an X desktop from a test as a person would, through xdotool.

inline std::string Shell(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  return output;
}

struct WindowPlace {
  int X = 0, Y = 0, Width = 0, Height = 0;
};

// Where the first visible window that `search` (xdotool search's options) finds is.
inline std::optional<WindowPlace> SearchWindow(const std::string& search) {
  const std::string id = Shell("xdotool search --onlyvisible " + search + " 2>/dev/null");
  if (id.empty()) return std::nullopt;
  const std::string shell =
      Shell("xdotool getwindowgeometry --shell " + id.substr(0, id.find('\n')));
  std::smatch m;
  if (!std::regex_search(shell, m,
                         std::regex(R"(X=(-?\d+)\s+Y=(-?\d+)\s+WIDTH=(\d+)\s+HEIGHT=(\d+))")))
    return std::nullopt;
  return WindowPlace{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
}

// Where the visible window whose title matches `title` (a regular expression) is.
inline std::optional<WindowPlace> FindWindow(const std::string& title = "^Quillon v1.0$") {
  return SearchWindow("--name '" + title + "'");
}

// The same for a window of the process `pid`.
inline std::optional<WindowPlace> FindWindowOf(int pid,
                                               const std::string& title = "^Quillon v1.0$") {
  return SearchWindow("--all --pid " + std::to_string(pid) + " --name '" + title + "'");
}

// The window as the X server has it: the client rectangle in root coordinates and the window
// manager's frame around it (left, right, top, bottom).
struct TTruePlace {
  int X = 0, Y = 0, Width = 0, Height = 0;
  int Left = 0, Right = 0, Top = 0, Bottom = 0;

  std::tuple<int, int, int, int> Outer() const {
    return {X - Left, Y - Top, Width + Left + Right, Height + Top + Bottom};
  }
};

inline std::optional<TTruePlace> TruePlace(const std::string& title = "^Quillon v1.0$") {
  const std::string ids = Shell("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null");
  if (ids.empty()) return std::nullopt;
  const std::string id = ids.substr(0, ids.find('\n'));
  const std::string info = Shell("xwininfo -id " + id + " 2>/dev/null");
  std::smatch m;
  if (!std::regex_search(
          info, m,
          std::regex(R"(Absolute upper-left X:\s+(-?\d+)\s+Absolute upper-left Y:\s+)"
                     R"((-?\d+)[\s\S]*Width:\s+(\d+)\s+Height:\s+(\d+))")))
    return std::nullopt;
  TTruePlace place{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
  const std::string extents = Shell("xprop -id " + id + " _NET_FRAME_EXTENTS 2>/dev/null");
  if (std::regex_search(extents, m, std::regex(R"(= (\d+), (\d+), (\d+), (\d+))"))) {
    place.Left = std::stoi(m[1]);
    place.Right = std::stoi(m[2]);
    place.Top = std::stoi(m[3]);
    place.Bottom = std::stoi(m[4]);
  }
  return place;
}

inline void Click(int x, int y) {
  Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

inline void Drag(int fromX, int fromY, int toX, int toY) {
  Shell("xdotool mousemove " + std::to_string(fromX) + " " + std::to_string(fromY) +
        " mousedown 1 mousemove " + std::to_string((fromX + toX) / 2) + " " +
        std::to_string((fromY + toY) / 2) + " mousemove " + std::to_string(toX) + " " +
        std::to_string(toY) + " sleep 0.2 mouseup 1");
}

// A press, a few pauses on the way and a release, as a hand drags; a window manager follows it.
inline void SlowDrag(int fromX, int fromY, int dx, int dy) {
  auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
  Shell("xdotool mousemove " + at(fromX, fromY) + " mousedown 1 sleep 0.3 mousemove " +
        at(fromX + dx / 4, fromY + dy / 4) + " sleep 0.3 mousemove " + at(fromX + dx, fromY + dy) +
        " sleep 0.3 mouseup 1");
}

// Gives the window whose title matches `title` the focus and presses `keys` there.
inline void KeysTo(const std::string& title, const std::string& keys) {
  Shell("xdotool search --onlyvisible --name '" + title + "' windowfocus --sync key " + keys);
}

}  // namespace quillon::testing
