#include "kde_session.h"

#include <string>
#include <thread>
#include <utility>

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
  // KDE 5.27's dialog opens in the middle of the monitor: a card for a new virtual output, the
  // card of the monitor to its right, Share at the bottom right. On a busy machine the dialog is
  // drawn some time after its window shows, and clicks before that go astray (seen in clean
  // clones' runs as no restore token kept): each click waits until that part of the screen
  // differs from how it was before the dialog and holds still.
  const int x = width_ / 2, y = height_ / 2;
  const std::string dialog =
      "DISPLAY=$QUILLON_TEST_OUTER_DISPLAY import -window root -crop 700x600+" +
      std::to_string(x - 350) + "+" + std::to_string(y - 300) + " rgb:- | md5sum";
  const std::string withoutDialog = Run(dialog);
  if (!WaitFor([&] { return AsksToShare(); }, wait)) return false;
  const auto drawn = [&] {
    std::string before = Run(dialog);
    return WaitFor(
        [&] {
          std::this_thread::sleep_for(500ms);
          const std::string now = Run(dialog);
          return std::exchange(before, now) == now && now != withoutDialog;
        },
        20s);
  };
  const auto click = [&](int dx, int dy) {
    drawn();
    Run("DISPLAY=$QUILLON_TEST_OUTER_DISPLAY xdotool mousemove " + std::to_string(x + dx) + " " +
        std::to_string(y + dy) + " click 1");
  };
  // Once more when the dialog stays: the monitor's card first, as Share alone may share the
  // new virtual output, which gives no token.
  for (int attempt = 0; attempt < 2; ++attempt) {
    click(127, -20);
    click(140, 247);
    if (WaitFor([&] { return !AsksToShare(); }, 10s)) return true;
  }
  return false;
}

}  // namespace quillon::testing
