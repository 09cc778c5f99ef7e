// The output section of the settings file and the steps it asks for.

#include "settings/output_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_folder.h"

namespace quillon::testing {
namespace {

using testing::TestFolder;

// Each case is a whole settings file, so a value can only take effect inside an Output section,
// whose header matches in any letter case; the Controls case shows an Fps key elsewhere changes
// nothing.
TEST(OutputSettingsTest, ReadsEachStepAndLeavesBadValuesAtNone) {
  struct TCase {
    const char* Section;
    TOutputSteps Expected;
  };
  // Sets the five steps a section can ask for; any other member of TOutputSteps keeps its default.
  const auto steps = [](int fps, double scale, int width, int lossy, int64_t maxBytes) {
    TOutputSteps s;
    s.Fps = fps, s.Scale = scale, s.Width = width, s.Lossy = lossy, s.MaxBytes = maxBytes;
    return s;
  };
  // MaxSizeKB is kept in bytes, so 10240 becomes 10240 * 1024 = 10485760. Zero, out-of-range and
  // non-numeric values all leave their step at none.
  const TCase cases[] = {
      {"", steps(0, 1, 0, 0, 0)},
      {"[Output]\nFps=10\nScale=0.75\nLossy=40\nMaxSizeKB=10240\n",
       steps(10, 0.75, 0, 40, 10240 * 1024)},
      {"[output]\nWidth=640\n", steps(0, 1, 640, 0, 0)},
      {"[Output]\nFps=0\nScale=1.5\nLossy=-3\nMaxSizeKB=none\nWidth=abc\n", steps(0, 1, 0, 0, 0)},
      {"[Output]\nScale=0\nLossy=999\nFps=500\n", steps(0, 1, 0, 0, 0)},
      {"[Controls]\nFps=10\n", steps(0, 1, 0, 0, 0)},
  };
  TestFolder folder("quillon_output_settings");
  const std::string path = (folder.Path() / "Setings.ini").string();
  for (const TCase& c : cases) {
    // Each pass overwrites the same file, so no case sees keys left by an earlier one.
    std::ofstream(path) << c.Section;
    EXPECT_EQ(ReadOutputSettings(path), c.Expected) << c.Section;
  }
  // A file that does not exist reads as a default-constructed TOutputSteps.
  EXPECT_EQ(ReadOutputSettings((folder.Path() / "missing.ini").string()), TOutputSteps{});
}

}  // namespace
}  // namespace quillon::testing
