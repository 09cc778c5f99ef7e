/*
 * Drives an X desktop by building xdotool, xprop and xwininfo command lines, running each through
 * run_ and parsing what it prints. Lookups go from a title or pid to window ids and then to a
 * geometry, using only the first id; TruePlace adds the frame extents the window manager
 * advertises. Input helpers pause so that the window manager and popups can follow.
 */
#include "x_desktop.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace quillon::testing {

namespace {

std::string At(TPoint p) {
  return std::to_string(p.X) + " " + std::to_string(p.Y);
}

// The title in double quotes: a nested session's runner quotes the whole line in single ones.
std::string Named(const std::string& title) {
  return " --name \"" + title + "\"";
}

// Collects every run of decimal digits in order and ignores other text, so an empty or error
// output gives no ids.
std::vector<std::string> Ids(const std::string& found) {
  std::vector<std::string> ids;
  std::smatch m;
  for (auto it = found.cbegin(); std::regex_search(it, found.cend(), m, std::regex(R"(\d+)"));
       it = m.suffix().first)
    ids.push_back(m.str());
  return ids;
}

}  // namespace

bool TXDesktop::HasWindowManager() const {
  return Run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
}

std::vector<std::string> TXDesktop::WindowsNamed(const std::string& title) const {
  return Ids(Run("xdotool search --onlyvisible" + Named(title) + " 2>/dev/null"));
}

std::vector<std::string> TXDesktop::StackedTitles() const {
  const std::string ids =
      Run("xprop -notype -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr ',' ' '");
  std::vector<std::string> titles;
  // Walks the hex ids left by the sed and tr steps and asks xprop for each one's WM_NAME; when the
  // last id has no trailing space or newline, end is npos and the loop stops after it.
  for (size_t from = 0; (from = ids.find("0x", from)) != std::string::npos;) {
    const size_t end = ids.find_first_of(" \n", from);
    const std::string name =
        Run("xprop -notype WM_NAME -id " + ids.substr(from, end - from) + " 2>/dev/null");
    const size_t open = name.find('"'), close = name.rfind('"');
    // Takes the text between the first and the last double quote, so quotes inside a title
    // survive; a window without a name gives an empty entry, which keeps the list aligned with the
    // stacking order.
    titles.push_back(open < close ? name.substr(open + 1, close - open - 1) : "");
    from = end;
  }
  return titles;
}

std::optional<TWindowPlace> TXDesktop::Geometry(const std::vector<std::string>& ids) const {
  if (ids.empty()) return std::nullopt;
  const std::string shell = Run("xdotool getwindowgeometry --shell " + ids[0]);
  std::smatch m;
  if (!std::regex_search(shell, m,
                         std::regex(R"(X=(-?\d+)\s+Y=(-?\d+)\s+WIDTH=(\d+)\s+HEIGHT=(\d+))")))
    return std::nullopt;
  return TWindowPlace{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
}

std::optional<TWindowPlace> TXDesktop::FindWindow(const std::string& title) const {
  return Geometry(WindowsNamed(title));
}

std::optional<TWindowPlace> TXDesktop::FindWindowOf(pid_t pid, const std::string& title) const {
  return Geometry(Ids(Run("xdotool search --onlyvisible --all --pid " + std::to_string(pid) +
                          Named(title) + " 2>/dev/null")));
}

std::optional<TTruePlace> TXDesktop::TruePlace(const std::string& title) const {
  const std::vector<std::string> ids = WindowsNamed(title);
  if (ids.empty()) return std::nullopt;
  const std::string info = Run("xwininfo -id " + ids[0] + " 2>/dev/null");
  std::smatch m;
  if (!std::regex_search(
          info, m,
          std::regex(R"(Absolute upper-left X:\s+(-?\d+)\s+Absolute upper-left Y:\s+)"
                     R"((-?\d+)[\s\S]*Width:\s+(\d+)\s+Height:\s+(\d+))")))
    return std::nullopt;
  TTruePlace place;
  place.X = std::stoi(m[1]);
  place.Y = std::stoi(m[2]);
  place.Width = std::stoi(m[3]);
  place.Height = std::stoi(m[4]);
  const std::string extents = Run("xprop -id " + ids[0] + " _NET_FRAME_EXTENTS 2>/dev/null");
  // The extents come as left, right, top, bottom; without the property they stay 0, and Outer()
  // then equals the client rectangle.
  if (std::regex_search(extents, m, std::regex(R"(= (\d+), (\d+), (\d+), (\d+))"))) {
    place.Left = std::stoi(m[1]);
    place.Right = std::stoi(m[2]);
    place.Top = std::stoi(m[3]);
    place.Bottom = std::stoi(m[4]);
  }
  return place;
}

TTruePlace TXDesktop::WaitForPlaced(const std::string& title) const {
  // Polls every 100 ms for up to 20 seconds.
  if (!WaitFor([&] { return TruePlace(title).has_value(); }, std::chrono::seconds(20))) {
    ADD_FAILURE() << "no window titled " << title;
    return {};
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the window manager has placed it
  // Read again after the pause, because the first sighting may come before the move; gives an
  // empty place if the window went away meanwhile.
  return TruePlace(title).value_or(TTruePlace());
}

void TXDesktop::Click(TPoint at, int button) const {
  Run("xdotool mousemove " + At(at) + " click " + std::to_string(button));
}

void TXDesktop::Drag(TPoint from, TPoint to) const {
  // Passing through the midpoint with 0.3 s pauses gives intermediate motion; a drag from (0, 0)
  // to (100, 40) stops at (50, 20).
  const TPoint halfway{(from.X + to.X) / 2, (from.Y + to.Y) / 2};
  Run("xdotool mousemove " + At(from) + " mousedown 1 sleep 0.3 mousemove " + At(halfway) +
      " sleep 0.3 mousemove " + At(to) + " sleep 0.3 mouseup 1");
}

void TXDesktop::ChooseFromPopup(TPoint at, int index) const {
  Click(at, 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::string keys = "--delay 100";
  // Sends one Down more than index, since the first Down highlights item 0; index 2 sends three.
  for (int i = 0; i <= index; ++i) keys += " Down";
  Keys(keys + " Return");
}

void TXDesktop::Keys(const std::string& keys) const {
  Run("xdotool key " + keys);
}

void TXDesktop::Activate(const std::string& title) const {
  Run("xdotool search --onlyvisible" + Named(title) + " windowactivate --sync");
}

void TXDesktop::KeysTo(const std::string& title, const std::string& keys) const {
  Run("xdotool search --onlyvisible" + Named(title) + " windowfocus --sync key " + keys);
}

}  // namespace quillon::testing
