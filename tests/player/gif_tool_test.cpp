// `quillon-gif info` and `quillon-gif decode`, run as a user runs them.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "gif_builder.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using testing::GifBuilder;

// Status is the exit code, or -1 when the tool did not exit normally, for example on a signal; Out
// and Err are the captured streams.
struct RunResult {
  int Status;
  std::string Out, Err;
};

RunResult RunTool(const std::string& arguments, const fs::path& dir) {
  const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
  // Arguments are pasted into a shell command as they are, so callers wrap paths in single quotes;
  // the streams go to files in `dir`.
  const std::string command = std::string(QUILLON_BUILD_DIR) + "/quillon-gif " + arguments +
                              " > '" + out.string() + "' 2> '" + err.string() + "'";
  const int status = std::system(command.c_str());
  auto slurp = [](const fs::path& path) {
    std::ifstream in(path);
    // A missing file reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // system() returns a wait status, decoded here; a crash yields -1, which no status check
  // accepts.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

class GifToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 3x2 screen with the four-colour table and background index 1 (red).
    GifBuilder gif(3, 2, testing::FourColors(), 1);
    // Disposal 2, a delay of 12, shown by info as 120 ms, and slot 0 transparent. Indices run left
    // to right by rows, so (0,0) is 0 and (1,0) is 1 (red).
    gif.Control(2, 12, 0).Image(0, 0, 3, 2, {0, 1, 2, 3, 3, 0});
    testing::ImageOptions interlaced;
    interlaced.Interlaced = true;
    // An interlaced 2x1 frame at (1,1) in index 2 (green), with disposal 1 and no transparent
    // slot.
    gif.Control(1, 0).Image(1, 1, 2, 1, {2, 2}, interlaced);
    file_ = gif.Trailer().Save(dir_ / "two.gif");
  }

  TestFolder dir_{"quillon_gif_tool"};
  std::string file_;
};

TEST_F(GifToolTest, InfoPrintsWhatTheDecoderRead) {
  RunResult text = RunTool("info '" + file_ + "'", dir_.Path());
  ASSERT_EQ(text.Status, 0) << text.Err;
  EXPECT_EQ(text.Out,
            "logical screen: 3 x 2\nglobal colors: 4\nbackground index: 1\nframes: 2\n"
            "frame 0: position 0,0 size 3 x 2 delay 120 ms disposal 2 transparent 0 "
            "interlaced no table bits 2\n"
            "frame 1: position 1,1 size 2 x 1 delay 0 ms disposal 1 transparent -1 "
            "interlaced yes table bits 2\n");
  RunResult json = RunTool("info --json '" + file_ + "'", dir_.Path());
  ASSERT_EQ(json.Status, 0) << json.Err;
  // The JSON is checked by substrings, so other keys and spacing are not pinned.
  EXPECT_NE(json.Out.find("\"frameCount\": 2"), std::string::npos);
  EXPECT_NE(json.Out.find("\"left\": 1, \"top\": 1, \"width\": 2, \"height\": 1, \"delayMs\": 0, "
                          "\"disposal\": 1, \"transparentSlot\": -1, \"interlaced\": true"),
            std::string::npos);
}

TEST_F(GifToolTest, DecodeWritesEveryComposedFrame) {
  const fs::path out = dir_ / "frames";
  RunResult plain = RunTool("decode '" + file_ + "' '" + out.string() + "'", dir_.Path());
  ASSERT_EQ(plain.Status, 0) << plain.Err;
  QImage first(QString::fromStdString((out / "frame_000.png").string()));
  QImage second(QString::fromStdString((out / "frame_001.png").string()));
  ASSERT_EQ(first.size(), QSize(3, 2));
  ASSERT_EQ(second.size(), QSize(3, 2));
  EXPECT_FALSE(fs::exists(out / "frame_002.png"));
  // Index 0 is frame 0's transparent slot.
  EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0);  // transparent slot
  EXPECT_EQ(first.pixel(1, 0), qRgba(255, 0, 0, 255));
  // Frame 0 was cleared (disposal 2); the opaque frame 1 leaves the background colour around it.
  EXPECT_EQ(second.pixel(0, 0), qRgba(255, 0, 0, 255));
  EXPECT_EQ(second.pixel(1, 1), qRgba(0, 255, 0, 255));

  RunResult filled =
      RunTool("decode --fill '#102030' '" + file_ + "' '" + out.string() + "'", dir_.Path());
  ASSERT_EQ(filled.Status, 0) << filled.Err;
  first = QImage(QString::fromStdString((out / "frame_000.png").string()));
  EXPECT_EQ(first.pixel(0, 0), qRgba(0x10, 0x20, 0x30, 255));
}

// Each format the output's extension names is written and named on standard output.
TEST_F(GifToolTest, ConvertWritesTheFormatOfTheExtension) {
  // Includes an upper-case extension.
  for (const char* name : {"o.webp", "o.PNG", "o.mp4", "o.webm"}) {
    const fs::path out = dir_ / name;
    const RunResult result =
        RunTool("convert '" + file_ + "' -o '" + out.string() + "'", dir_.Path());
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_GT(fs::file_size(out), 0u) << name;
    // Standard output must begin with the output path and ": ".
    EXPECT_EQ(result.Out.rfind(out.string() + ": ", 0), 0u) << result.Out;
  }
}

TEST_F(GifToolTest, BadInputIsReportedNotCrashedOn) {
  std::ofstream(dir_ / "text.gif") << "not a gif";
  const std::string text = (dir_ / "text.gif").string();
  // A text file, a missing file, decoding into a path under a regular file, converting text, and
  // converting into a folder that does not exist: each is a failed job.
  for (const std::string& arguments :
       {"info '" + text + "'", "info '" + (dir_ / "missing.gif").string() + "'",
        "decode '" + text + "' '" + dir_.Path().string() + "/o'",
        "decode '" + file_ + "' '" + file_ + "/sub'",
        "convert '" + text + "' -o '" + dir_.Path().string() + "/o.mp4'",
        "convert '" + file_ + "' -o '" + dir_.Path().string() + "/gone/o.webp'"}) {
    SCOPED_TRACE(arguments);
    RunResult result = RunTool(arguments, dir_.Path());
    // Status 1 with a "quillon-gif: " message, and no crash status of -1.
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err.rfind("quillon-gif: ", 0), 0u) << result.Err;
  }
}

// A wrong command line exits with 2, the usual status of a usage error, and says what is wrong
// on standard error; 1 is for a job that failed.
TEST_F(GifToolTest, AWrongCommandLineExitsWithStatus2) {
  // An unknown command or option, missing or extra file arguments, a --fill colour given by name
  // or without a value, convert without -o or with a .txt output, and --quality with .mp4 or above
  // 100.
  for (const std::string& arguments :
       {std::string("bogus"), std::string("--bogus"), std::string("info"),
        "info --yaml '" + file_ + "'", "info '" + file_ + "' '" + file_ + "'",
        "decode '" + file_ + "'",
        "decode --fill red '" + file_ + "' '" + dir_.Path().string() + "/o'",
        std::string("decode --fill"),
        "decode --fast '" + file_ + "' '" + dir_.Path().string() + "/o'", "convert '" + file_ + "'",
        "convert '" + file_ + "' -o '" + dir_.Path().string() + "/o.txt'",
        "convert --quality 50 '" + file_ + "' -o '" + dir_.Path().string() + "/o.mp4'",
        "convert --quality 101 '" + file_ + "' -o '" + dir_.Path().string() + "/o.webp'"}) {
    SCOPED_TRACE(arguments);
    RunResult result = RunTool(arguments, dir_.Path());
    EXPECT_EQ(result.Status, 2);
    // A usage error writes nothing to standard output.
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err.rfind("quillon-gif: ", 0), 0u) << result.Err;
  }
  // Without a command: the usage, on standard error.
  RunResult bare = RunTool("", dir_.Path());
  EXPECT_EQ(bare.Status, 2);
  EXPECT_EQ(bare.Out, "");
  EXPECT_EQ(bare.Err.rfind("usage: quillon-gif ", 0), 0u) << bare.Err;
}

}  // namespace
}  // namespace quillon::testing
