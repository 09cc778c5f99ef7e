#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "session/toolbar_geometry.h"
#include "support/giflib_frames.h"
#include "wallpaper.h"

namespace quillon::testing {

// The real program seen from an X client of a Wayland session (through XWayland), driven with
// xdotool as a person would: finds the viewfinder, clicks its toolbar, reads what it saved.
class TXWaylandQuillon {
 public:
  static constexpr int kEdge = kViewfinderBorder;
  static constexpr int kToolbar = kToolbarHeight;

  // `x` runs a shell command line as an X client of the session and returns what it printed;
  // `folder` is the program folder.
  TXWaylandQuillon(std::function<std::string(const std::string&)> x, std::filesystem::path folder)
      : x_(std::move(x)), folder_(std::move(folder)) {}

  std::string X(const std::string& command) const { return x_(command); }
  std::vector<std::string> WindowsNamed(const std::string& title) const;
  // The main window's place and size, as X11 has it.
  std::optional<TWindowPlace> FindWindow() const;
  // The see-through area of the viewfinder once it shows.
  std::optional<TWindowPlace> WaitForHole() const;
  // Clicks the toolbar of the viewfinder around `hole` at `left` from its edge.
  void ClickToolbar(const TWindowPlace& hole, int left) const;
  // The Mode button, between the viewfinder and the player.
  void ClickMode(const TWindowPlace& hole) const {
    ClickToolbar(hole, kModeButtonLeft + kButtonSide / 2);
  }
  // Presses Record, waits (doing `whileRecording` first), presses it again; returns the new GIF
  // in Gifs/ as giflib reads it (empty when none came).
  GiflibAnimation Record(const TWindowPlace& hole,
                         const std::function<void()>& whileRecording = {}) const;

 private:
  std::function<std::string(const std::string&)> x_;
  std::filesystem::path folder_;
};

}  // namespace quillon::testing
