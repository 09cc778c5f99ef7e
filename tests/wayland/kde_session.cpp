#include "kde_session.h"

#include <string>

#include "support/wait_for.h"

namespace quillon::testing {

using namespace std::chrono_literals;

bool TKdeSession::AsksToShare() const {
  // KWin lists its windows to KRunner; a match carries the window's title.
  return Run("gdbus call --session --dest org.kde.KWin --object-path /WindowsRunner "
             "--method org.kde.krunner1.Match \"Screen Sharing\"")
             .find("'Screen Sharing") != std::string::npos;
}

bool TKdeSession::ShareTheMonitor(std::chrono::seconds wait) const {
  if (!WaitFor([&] { return AsksToShare(); }, wait)) return false;
  // KDE 5.27's dialog opens in the middle of the monitor: a card for a new virtual output, the
  // card of the monitor to its right, Share at the bottom right. On a busy machine the dialog is
  // drawn some time after its window shows, and clicks before that go astray (seen in a clean
  // clone's run as no restore token kept).
  const int x = width_ / 2, y = height_ / 2;
  Run("DISPLAY=$QUILLON_TEST_OUTER_DISPLAY xdotool sleep 1.5 mousemove " + std::to_string(x + 127) +
      " " + std::to_string(y - 20) + " click 1 sleep 0.7 mousemove " + std::to_string(x + 140) +
      " " + std::to_string(y + 247) + " click 1");
  return WaitFor([&] { return !AsksToShare(); }, 10s);
}

}  // namespace quillon::testing
