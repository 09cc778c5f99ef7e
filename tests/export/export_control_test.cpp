// How an export of each format goes: its progress in percent as the frames are done, and a
// cancel that stops it between frames without leaving a file.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <vector>

#include "export/share_formats.h"
#include "gif/frame_list.h"
#include "gif/recording_save.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

TEST(ExportControlTest, ProgressRisesToAHundredAndACancelLeavesNoFile) {
  TestFolder folder("quillon_export_control");
  TFrameList frames(24, 16);
  for (int i = 0; i < 8; ++i) frames.Add(std::vector<uint8_t>(24 * 16, uint8_t(i * 30)), 10);
  const std::string gif = (folder.Path() / "in.gif").string();
  SaveRecording(frames, TSaveOptions(), gif);

  for (const char* name : {"out.webp", "out.png", "out.mp4", "out.webm"}) {
    SCOPED_TRACE(name);
    const std::string out = (folder.Path() / name).string();
    std::vector<int> heard;
    std::atomic<bool> cancel = false;
    TExportControl control;
    control.Progress = [&](int percent) { heard.push_back(percent); };
    control.Cancel = &cancel;
    ExportGif(gif, out, *ShareFormatOf(out), -1, control);
    EXPECT_EQ(heard, (std::vector<int>{12, 25, 37, 50, 62, 75, 87, 100}));

    std::filesystem::remove(out);
    heard.clear();
    // Cancelled halfway: the frame under way is the last.
    control.Progress = [&](int percent) {
      heard.push_back(percent);
      if (percent >= 50) cancel = true;
    };
    EXPECT_THROW(ExportGif(gif, out, *ShareFormatOf(out), -1, control), TSaveCancelled);
    EXPECT_EQ(heard, (std::vector<int>{12, 25, 37, 50}));
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

}  // namespace
}  // namespace quillon::testing
