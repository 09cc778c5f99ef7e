#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace quillon::testing {
namespace {

struct TCase {
  std::vector<std::string> Args;
  std::string Display;   // DISPLAY
  std::string Platform;  // QT_QPA_PLATFORM
  TStartAction Expected;
};

TEST(StartActionTest, OptionsAndDisplayChooseWhatHappens) {
  using enum TStartAction;
  const TCase cases[] = {
      {{}, ":0", "", Run},
      {{"/ih"}, ":0", "", ShowInfoBox},
      {{"/ih", "more"}, ":0", "", ShowInfoBox},
      {{"/IH"}, ":0", "", Run},  // exact and case-sensitive
      {{"/ih "}, ":0", "", Run},
      {{"more", "/ih"}, ":0", "", Run},
      // An option neither ours nor Qt's is refused, display or not.
      {{"--bogus"}, ":0", "", UsageError},
      {{"--bogus"}, "", "", UsageError},
      {{"/ih", "-x"}, ":0", "", UsageError},
      {{"--help", "--bogus"}, "", "", UsageError},
      {{"-"}, ":0", "", UsageError},
      {{"--display=:1"}, "", "", UsageError},
      {{"-display"}, ":0", "", UsageError},  // without its value
      // Qt's own, alone or with a value, as -name, --name or -name=value.
      {{"-reverse", "--style", "fusion", "-stylesheet=a.qss", "-name", "-x"}, ":0", "", Run},
      {{"-qwindowtitle", "t", "--geometry", "10x10", "-qmljsdebugger=port:1"}, ":0", "", Run},
      // Neither help nor the version needs a display.
      {{"--help"}, "", "", PrintHelp},
      {{"-h"}, "", "", PrintHelp},
      {{"--version"}, "", "", PrintVersion},
      {{"/ih", "--help"}, "", "", PrintHelp},
      {{"-display", ":1", "--version"}, "", "", PrintVersion},
      // Everything else does, unless Qt is told of another display or platform.
      {{}, "", "", NoDisplay},
      {{"/ih"}, "", "", NoDisplay},
      {{}, "", "xcb", NoDisplay},
      {{}, "", "offscreen", Run},
      {{"-platform", "offscreen"}, "", "", Run},
      {{"--platform", "offscreen"}, "", "xcb", Run},
      {{"-platform", "xcb"}, "", "offscreen", NoDisplay},
      {{"-platform"}, "", "", UsageError},
      {{"-display", ":1"}, "", "", Run},
      {{"/ih", "--display", ":1"}, "", "", ShowInfoBox},
  };
  for (const TCase& c : cases) {
    std::string line;
    for (const std::string& arg : c.Args) line += " '" + arg + "'";
    EXPECT_EQ(ChooseStartAction(c.Args, c.Display, c.Platform).Action, c.Expected)
        << "args:" << line << " DISPLAY='" << c.Display << "' QT_QPA_PLATFORM='" << c.Platform
        << "'";
  }
}

// A command for the running program is tried first; the action is what a start without one does,
// which --start-stop falls back on when none runs.
TEST(StartActionTest, ACommandForTheRunningProgramKeepsTheStartForWhenNoneRuns) {
  using enum TStartAction;
  using enum TRemoteCommand;
  struct TCommandCase {
    std::vector<std::string> Args;
    std::string Display;
    TStartAction Expected;
    std::optional<TRemoteCommand> Command;
  };
  const TCommandCase cases[] = {
      {{"--start-stop"}, ":0", Run, StartStop},
      {{"--pause-resume"}, "", NoDisplay, PauseResume},  // the bus needs no display
      {{"--discard", "-display", ":1"}, "", Run, Discard},
      {{"/ih", "--start-stop"}, ":0", Run, StartStop},  // never the information box
      {{"--start-stop", "--start-stop"}, ":0", Run, StartStop},
      {{"--start-stop", "--discard"}, ":0", UsageError, std::nullopt},
      {{"--help", "--start-stop"}, ":0", PrintHelp, std::nullopt},
      {{"-start-stop"}, ":0", UsageError, std::nullopt},
  };
  for (const TCommandCase& c : cases) {
    std::string line;
    for (const std::string& arg : c.Args) line += " '" + arg + "'";
    const TStartChoice choice = ChooseStartAction(c.Args, c.Display, "");
    EXPECT_EQ(choice.Action, c.Expected) << "args:" << line;
    EXPECT_EQ(choice.Command, c.Command) << "args:" << line;
  }
}

TEST(StartActionTest, AUsageErrorNamesTheOption) {
  EXPECT_EQ(ChooseStartAction({"-platform", "offscreen", "--bogus"}, "", "").Problem,
            "unknown option '--bogus'");
  EXPECT_EQ(ChooseStartAction({"--platform"}, "", "").Problem, "option '--platform' needs a value");
}

}  // namespace
}  // namespace quillon::testing
