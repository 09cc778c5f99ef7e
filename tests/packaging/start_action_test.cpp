#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace quillon {
namespace {

struct TCase {
  std::vector<std::string> Args;
  std::string Display;   // DISPLAY
  std::string Platform;  // QT_QPA_PLATFORM
  TStartAction Expected;
};

TEST(StartActionTest, FirstArgumentAndDisplayChooseWhatHappens) {
  using enum TStartAction;
  const TCase cases[] = {
      {{}, ":0", "", Run},
      {{"/ih"}, ":0", "", ShowInfoBox},
      {{"/ih", "more"}, ":0", "", ShowInfoBox},
      {{"/IH"}, ":0", "", Run},  // exact and case-sensitive
      {{"/ih "}, ":0", "", Run},
      {{"more", "/ih"}, ":0", "", Run},
      {{"--bogus"}, ":0", "", Run},  // ignored, as Qt ignores what it does not know
      // Neither help nor the version needs a display.
      {{"--help"}, "", "", PrintHelp},
      {{"-h"}, "", "", PrintHelp},
      {{"--version"}, "", "", PrintVersion},
      {{"/ih", "--help"}, "", "", NoDisplay},
      // Everything else does, unless Qt is told of another display or platform.
      {{}, "", "", NoDisplay},
      {{"/ih"}, "", "", NoDisplay},
      {{}, "", "xcb", NoDisplay},
      {{}, "", "offscreen", Run},
      {{"-platform", "offscreen"}, "", "", Run},
      {{"--platform", "offscreen"}, "", "xcb", Run},
      {{"-platform", "xcb"}, "", "offscreen", NoDisplay},
      {{"-platform"}, "", "", NoDisplay},
      {{"-display", ":1"}, "", "", Run},
      {{"/ih", "--display", ":1"}, "", "", ShowInfoBox},
  };
  for (const TCase& c : cases) {
    std::string line;
    for (const std::string& arg : c.Args) line += " '" + arg + "'";
    EXPECT_EQ(ChooseStartAction(c.Args, c.Display, c.Platform), c.Expected)
        << "args:" << line << " DISPLAY='" << c.Display << "' QT_QPA_PLATFORM='" << c.Platform
        << "'";
  }
}

}  // namespace
}  // namespace quillon
