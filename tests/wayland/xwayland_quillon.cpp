/*
 * Drives the program through xdotool commands run by the `X` callback. It finds the main window by
 * its exact title and derives the see-through area from the window's geometry and the border and
 * toolbar sizes. It clicks the toolbar strip under that area, and spots a recording by comparing
 * the .gif files in the program folder's Gifs folder before and after. WaitForHole supplies the
 * area that ClickToolbar, ClickMode and Record need.
 */
#include "xwayland_quillon.h"

#include <chrono>
#include <regex>
#include <set>
#include <thread>

#include "support/wait_for.h"

namespace quillon::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> TXWaylandQuillon::WindowsNamed(const std::string& title) const {
  std::vector<std::string> ids;
  const std::string found = X("xdotool search --onlyvisible --name \"" + title + "\"");
  std::smatch m;
  // Each run of digits in xdotool's output is taken as one window id; each search resumes after
  // the previous match.
  for (auto it = found.cbegin(); std::regex_search(it, found.cend(), m, std::regex(R"(\d+)"));
       it = m.suffix().first)
    ids.push_back(m.str());
  return ids;
}

std::optional<TWindowPlace> TXWaylandQuillon::FindWindow() const {
  // The anchors make only an exact title match; when several windows match, the first id listed is
  // used.
  const std::vector<std::string> ids = WindowsNamed("^Quillon v1.0$");
  if (ids.empty()) return std::nullopt;
  const std::string shell = X("xdotool getwindowgeometry --shell " + ids[0]);
  std::smatch m;
  if (!std::regex_search(shell, m,
                         std::regex(R"(X=(-?\d+)\s+Y=(-?\d+)\s+WIDTH=(\d+)\s+HEIGHT=(\d+))")))
    return std::nullopt;
  return TWindowPlace{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
}

std::optional<TWindowPlace> TXWaylandQuillon::WaitForHole() const {
  std::optional<TWindowPlace> window;
  if (!WaitFor([&] { return (window = FindWindow()).has_value(); }, 20s)) return std::nullopt;
  // The area sits 2*kEdge inside the window on each side and kToolbar higher at the bottom: a
  // 400x300 window at (10,20) with kEdge 2 gives 392 wide and 292 - kToolbar high, at (14,24).
  return TWindowPlace{window->X + 2 * kEdge, window->Y + 2 * kEdge, window->Width - 4 * kEdge,
                      window->Height - 4 * kEdge - kToolbar};
}

void TXWaylandQuillon::ClickToolbar(const TWindowPlace& hole, int left) const {
  // Across, `left` counts from the viewfinder's outer edge, kEdge left of the area; down, the
  // point is the middle of the toolbar strip, which starts kEdge below the area.
  X("xdotool mousemove " + std::to_string(hole.X - kEdge + left) + " " +
    std::to_string(hole.Y + hole.Height + kEdge + kToolbar / 2) + " click 1");
}

GiflibAnimation TXWaylandQuillon::Record(const TWindowPlace& hole,
                                         const std::function<void()>& whileRecording) const {
  const auto gifs = [&] {
    std::set<fs::path> found;
    std::error_code ignored;
    if (fs::is_directory(folder_ / "Gifs", ignored))
      for (const auto& entry : fs::directory_iterator(folder_ / "Gifs", ignored))
        // A save in progress writes under a hidden temporary name.
        if (entry.path().extension() == ".gif" && entry.path().filename().string().front() != '.')
          found.insert(entry.path());
    return found;
  };
  const std::set<fs::path> before = gifs();
  // The pointer stays on the Record button, outside the area.
  ClickToolbar(hole, kRecordButtonLeft + kButtonSide / 2);
  if (whileRecording) whileRecording();
  // At least 1.5 s of frames are captured after whileRecording returns, before the second press
  // stops the recording.
  std::this_thread::sleep_for(1500ms);
  ClickToolbar(hole, kRecordButtonLeft + kButtonSide / 2);
  fs::path made;
  WaitFor(
      [&] {
        for (const fs::path& gif : gifs())
          if (!before.count(gif)) made = gif;
        return !made.empty();
      },
      60s);
  // An empty animation when no new GIF showed up within 60 s.
  return made.empty() ? GiflibAnimation() : ReadWithGiflib(made.string());
}

}  // namespace quillon::testing
