// `quillon-gif encode` driven as a person would, its files read back by giflib.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <thread>

#include "recording/recorder.h"
#include "support/giflib_frames.h"
#include "support/screen_recording.h"
#include "support/screen_scenarios.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

// Status is the exit code, or -1 when the command did not exit normally.
struct RunResult {
  int Status = -1;
  std::string Out, Err;
};

// Reads the whole file as bytes; a file that cannot be opened reads as empty.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Writes a binary P6 image with maxval 255: three bytes per pixel, red, green and blue as
// PixelColor returns them.
void WritePpm(const TBitmap& bitmap, const fs::path& path) {
  std::ofstream file(path, std::ios::binary);
  file << "P6\n" << bitmap.Width() << " " << bitmap.Height() << "\n255\n";
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      const TRgb c = bitmap.PixelColor(x, y);
      file.put(char(c.R)).put(char(c.G)).put(char(c.B));
    }
}

// The captures one after the other as raw RGB24, as ffmpeg's rawvideo writes them, and then
// `extra` bytes of one more frame.
void WriteRaw(const std::vector<TBitmap>& captures, const fs::path& path, size_t extra = 0) {
  std::ofstream file(path, std::ios::binary);
  for (const TBitmap& bitmap : captures)
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) {
        const TRgb c = bitmap.PixelColor(x, y);
        file.put(char(c.R)).put(char(c.G)).put(char(c.B));
      }
  // The bytes of the partial frame count up from 0 and wrap at 256, so they are arbitrary but
  // fixed.
  for (size_t i = 0; i < extra; ++i) file.put(char(i));
}

class EncodeCommand : public ::testing::Test {
 protected:
  // Both streams go to files in the test folder, so standard error is never a terminal here, and
  // each call overwrites the previous call's text.
  RunResult Run(const std::string& arguments) {
    const std::string command = std::string(QUILLON_BUILD_DIR) + "/quillon-gif encode " +
                                arguments + " >" + (folder_ / "out.txt").string() + " 2>" +
                                (folder_ / "err.txt").string();
    RunResult result;
    const int status = std::system(command.c_str());
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Out = ReadFile(folder_ / "out.txt");
    result.Err = ReadFile(folder_ / "err.txt");
    return result;
  }

  // The captures as numbered PPM files in a folder of their own.
  fs::path WriteFrames(const std::vector<TBitmap>& captures, const std::string& name = "frames") {
    const fs::path frames = folder_ / name;
    fs::create_directories(frames);
    for (size_t i = 0; i < captures.size(); ++i) {
      char file[32];
      // Names are zero-padded to three digits, so they sort in capture order for up to 1000
      // captures.
      std::snprintf(file, sizeof file, "%03zu.ppm", i);
      WritePpm(captures[i], frames / file);
    }
    return frames;
  }

  // Each test case gets its own folder, removed with the fixture, so no output outlives the case.
  TestFolder folder_{"quillon_encode"};
};

TEST_F(EncodeCommand, EveryScenarioDecodesToTheCapturesInHalftoneColors) {
  // Each scenario gets its own frames folder and GIF, so files from earlier scenarios cannot
  // interfere.
  for (const ScreenScenario& scenario : ScreenScenarios()) {
    SCOPED_TRACE(scenario.Name);
    const fs::path frames = WriteFrames(scenario.Captures, scenario.Name);
    const fs::path output = folder_ / (scenario.Name + ".gif");
    const RunResult run = Run("--timer 100 -o " + output.string() + " " + frames.string());
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find(std::to_string(scenario.Captures.size()) + " frames"), std::string::npos)
        << run.Out;
    EXPECT_EQ(run.Err, "");  // no bar when standard error is not a terminal

    const GiflibAnimation gif = ReadWithGiflib(output.string());
    std::vector<std::vector<uint32_t>> expected;
    for (const TBitmap& capture : scenario.Captures) expected.push_back(HalftoneScreen(capture));
    // A 100 ms timer means 10 hundredths per capture. Because equal neighbours are joined on both
    // sides, the file may merge repeated captures and still match.
    const Timeline want = JoinTimeline(expected, std::vector<int>(expected.size(), 10));
    // A one-frame file has no delays to compare, so only its screen is checked. This covers
    // one_frame and also identical_frames, whose timeline joins into one screen.
    if (gif.Frames.size() == 1)
      EXPECT_TRUE(want.size() == 1 && gif.Frames[0] == want[0].first);
    else
      EXPECT_TRUE(JoinTimeline(gif.Frames, gif.Delays) == want);
  }
}

// The command saves the images as the recorder saves the same captures, byte for byte.
TEST_F(EncodeCommand, WritesTheRecordersFile) {
  // Index 2 is the moving cursor: six positions with a repeat at the third, seven captures in all.
  const auto captures = ScreenScenarios()[2].Captures;  // moving cursor
  const fs::path output = folder_ / "encoded.gif";
  ASSERT_EQ(Run("--timer 100 -o " + output.string() + " " + WriteFrames(captures).string()).Status,
            0);
  TRecorder recorder;
  // A 100 ms timer with crop, merge, cleanup and colour map, so the command's file must equal what
  // the recorder makes with these options.
  recorder.Options = {100, ooCrop | ooMerge | ooCleanup | ooColorMap,
                      (folder_ / "recorded.gif").string()};
  // The spool sits in the test folder, so it is removed along with it.
  recorder.SpoolFolder = folder_.Path().string();
  recorder.DropFramesWhenBehind = false;  // as the command reads its frames
  for (const TBitmap& capture : captures) recorder.AddCapturedFrame(capture);
  ASSERT_EQ(recorder.Finish().Outcome, TRecordingOutcome::Saved);
  // EXPECT_TRUE rather than EXPECT_EQ keeps a mismatch from printing two binary files.
  EXPECT_TRUE(ReadFile(output) == ReadFile(folder_ / "recorded.gif"));
}

// A mode by its number or its name gives the same file; 2 is the default.
TEST_F(EncodeCommand, ReductionByNumberOrName) {
  const fs::path frames = WriteFrames(ScreenScenarios()[2].Captures);
  // Each reduction string carries its own trailing space, so an empty one still leaves a
  // well-formed command line. Every run overwrites out.gif, and the lambda returns its bytes.
  const auto encoded = [&](const std::string& reduction) {
    const fs::path output = folder_ / "out.gif";
    EXPECT_EQ(Run(reduction + "-o " + output.string() + " " + frames.string()).Status, 0);
    return ReadFile(output);
  };
  EXPECT_TRUE(encoded("") == encoded("--reduction windows256 "));
  EXPECT_TRUE(encoded("--reduction 2 ") == encoded("--reduction windows256 "));
  EXPECT_TRUE(encoded("--reduction 8 ") == encoded("--reduction quantizewindows "));
  EXPECT_TRUE(encoded("--reduction 0 ") == encoded("--reduction none "));
  // Without this check, all the equalities above would also hold if the option were ignored.
  EXPECT_FALSE(encoded("--reduction 8 ") == encoded(""));
}

TEST_F(EncodeCommand, OptimizeNoneKeepsEveryFrameWhole) {
  // Index 1 holds four equal captures, which stay four full frames when nothing is optimized.
  const auto captures = ScreenScenarios()[1].Captures;  // identical frames
  const fs::path frames = WriteFrames(captures);
  const fs::path output = folder_ / "plain.gif";
  ASSERT_EQ(Run("--optimize none -o " + output.string() + " " + frames.string()).Status, 0);
  const GiflibAnimation gif = ReadWithGiflib(output.string());
  EXPECT_EQ(gif.Frames.size(), captures.size());
  // No --timer is given, so each frame carries the command's default delay of 15 hundredths.
  EXPECT_EQ(gif.Delays, std::vector<int>(captures.size(), 15));
}

// Frames from a pipe go through the same store and save as images: the files are equal, with
// the default reduction and with one that keeps full colour.
TEST_F(EncodeCommand, RawFramesFromAPipeGiveTheSameFileAsTheImages) {
  // Three reductions for each of the six scenarios; the same file names are reused, so every round
  // overwrites the one before.
  for (const std::string reduction : {"", "--reduction 8 ", "--reduction netscape "})
    for (const ScreenScenario& scenario : ScreenScenarios()) {
      SCOPED_TRACE(reduction + scenario.Name);
      const fs::path frames = WriteFrames(scenario.Captures, scenario.Name);
      WriteRaw(scenario.Captures, folder_ / "frames.rgb");
      const fs::path fromImages = folder_ / "images.gif", fromPipe = folder_ / "pipe.gif";
      ASSERT_EQ(
          Run(reduction + "--timer 100 -o " + fromImages.string() + " " + frames.string()).Status,
          0);
      // 64x48 matches the scenario captures, and "-" reads the frames from the shell's redirect of
      // standard input.
      const RunResult run = Run(reduction + "--raw 64x48 --timer 100 -o " + fromPipe.string() +
                                " - < " + (folder_ / "frames.rgb").string());
      ASSERT_EQ(run.Status, 0) << run.Err;
      EXPECT_NE(run.Out.find(std::to_string(scenario.Captures.size()) + " frames"),
                std::string::npos);
      EXPECT_TRUE(ReadFile(fromImages) == ReadFile(fromPipe));
    }
}

TEST_F(EncodeCommand, AShortLastFrameNamesTheFrameAndItsBytes) {
  const auto captures = ScreenScenarios()[2].Captures;
  WriteRaw(captures, folder_ / "short.rgb", 100);
  const fs::path output = folder_ / "out.gif";
  const RunResult run =
      Run("--raw 64x48 -o " + output.string() + " - < " + (folder_ / "short.rgb").string());
  EXPECT_EQ(run.Status, 1);
  // Seven full frames and then 100 bytes, so the eighth frame is short; 9216 is 64 × 48 × 3.
  EXPECT_EQ(run.Err, "quillon-gif: standard input ends inside frame " +
                         std::to_string(captures.size() + 1) +
                         ": 100 of its 9216 bytes (64x48 RGB24)\n");
  // A failed job must leave neither the GIF nor any dot-named file, which is how a leftover spool
  // would show.
  EXPECT_FALSE(fs::exists(output));
  // Nor any spool beside it.
  for (const auto& entry : fs::directory_iterator(folder_.Path()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// An output that appears while the GIF is written (another program saving under that name) is
// left as it is, and the command says so; one there at the start is replaced, as asked.
TEST_F(EncodeCommand, AnOutputThatAppearsMeanwhileIsNotReplaced) {
  const auto captures = ScreenScenarios()[2].Captures;
  const fs::path input = folder_ / "frames.pipe", output = folder_ / "out.gif";
  // A named pipe lets the test decide when input ends: the command's shell blocks while opening it
  // until the writer below opens it.
  ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
  RunResult run;
  std::thread encode(
      [&] { run = Run("--raw 64x48 -o " + output.string() + " - < " + input.string()); });
  {
    // More than a pipe holds: the command is reading once this is written.
    std::ofstream frames(input, std::ios::binary);
    // Four rounds of seven 9216-byte frames make 258048 bytes, so these writes can only finish
    // once the command has read most of them.
    for (int round = 0; round < 4; ++round)
      for (const TBitmap& capture : captures)
        for (int y = 0; y < capture.Height(); ++y)
          for (int x = 0; x < capture.Width(); ++x) {
            const TRgb c = capture.PixelColor(x, y);
            frames.put(char(c.R)).put(char(c.G)).put(char(c.B));
          }
    frames.flush();
    // The rival file appears after the frames are flushed but before the block closes the pipe, so
    // the command is still waiting for end of input.
    std::ofstream(output) << "theirs";
  }
  // Closing the pipe at the end of the block ended the input; joining waits for the command's
  // result.
  encode.join();
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "quillon-gif: " + output.string() +
                         " appeared while the new file was being written; it was left as it is\n");
  EXPECT_TRUE(ReadFile(output) == "theirs");
  for (const auto& entry : fs::directory_iterator(folder_.Path()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// The steps from the command line: a budget below the plain file is met and the summary says
// how; a frame rate and a width give the file they ask for.
TEST_F(EncodeCommand, MaxSizeIsMetAndSaysHow) {
  std::vector<TBitmap> captures;
  for (int i = 0; i < 24; ++i) captures.push_back(ScreenRecordingFrame(240, 180, i));
  const fs::path frames = WriteFrames(captures);
  const fs::path plain = folder_ / "plain.gif", small = folder_ / "small.gif";
  ASSERT_EQ(Run("--timer 50 -o " + plain.string() + " " + frames.string()).Status, 0);
  // Half the size of the file made without a budget, so --max-size has to shrink something.
  const uintmax_t budget = fs::file_size(plain) / 2;
  const RunResult run = Run("--timer 50 --max-size " + std::to_string(budget) + " -o " +
                            small.string() + " " + frames.string());
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_LE(fs::file_size(small), budget);
  // "15 fps, 90 % scale (216x162): 40 KB"
  EXPECT_NE(run.Out.find(" KB\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("fps"), std::string::npos) << run.Out;

  const fs::path stepped = folder_ / "stepped.gif";
  // A 50 ms timer is 20 frames a second, so --fps 10 halves the rate; --width 120 halves 240x180,
  // and the height follows to 90.
  ASSERT_EQ(Run("--timer 50 --fps 10 --width 120 --lossy 30 -o " + stepped.string() + " " +
                frames.string())
                .Status,
            0);
  const GiflibAnimation gif = ReadWithGiflib(stepped.string());
  EXPECT_EQ(gif.Width, 120);
  EXPECT_EQ(gif.Height, 90);
  EXPECT_LE(gif.Frames.size(), 13u);  // pairs of frames, and the last one alone
  // The total time is kept: 24 frames of 5 hundredths make 120, however the frames are joined.
  EXPECT_EQ(std::accumulate(gif.Delays.begin(), gif.Delays.end(), 0), 24 * 5);
}

struct ErrorCase {
  const char* Name;
  std::string Arguments;  // $F is the frames folder, $O the output, $D the test folder
  int Status;             // 1: the job failed; 2: the command line is wrong
};

// Runs every error case on the same fixture, each case with its own test folder.
class EncodeCommandError : public EncodeCommand, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(EncodeCommandError, FailsWithOneLineAndNoFile) {
  const auto captures = ScreenScenarios()[2].Captures;
  const fs::path frames = WriteFrames(captures);
  // A 10x10 image to mix with the 64x48 frames for the different_sizes case.
  TBitmap small(10, 10, TPixelFormat::Pf32);
  WritePpm(small, folder_ / "small.ppm");
  std::ofstream(folder_ / "broken.png") << "not an image";
  // Five bytes past the last full frame, for the raw_short_last_frame case.
  WriteRaw(captures, folder_ / "short.rgb", 5);
  std::string arguments = GetParam().Arguments;
  const fs::path output = folder_ / "out.gif";
  // Each placeholder is replaced at every occurrence, in this order; every key is two characters
  // long.
  for (auto [key, value] : {std::pair{std::string("$F"), frames.string()},
                            std::pair{std::string("$O"), output.string()},
                            std::pair{std::string("$D"), folder_.Path().string()}})
    for (size_t at; (at = arguments.find(key)) != std::string::npos;)
      arguments.replace(at, 2, value);

  const RunResult run = Run(arguments);
  EXPECT_EQ(run.Status, GetParam().Status) << run.Err;
  // rfind from position 0 can only match at the start, so this checks the prefix.
  EXPECT_EQ(run.Err.rfind("quillon-gif: ", 0), 0u) << run.Err;
  // Exactly one newline: standard error holds a single line and nothing else.
  EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  EXPECT_FALSE(fs::exists(output));
  // The unwritable case names a folder that is never created, and nothing may appear there either.
  EXPECT_FALSE(fs::exists(folder_ / "gone" / "out.gif"));
}

// The empty prefix and the name function give each case its Name in test output, such as
// raw_size_zero.
INSTANTIATE_TEST_SUITE_P(
    , EncodeCommandError,
    ::testing::Values(ErrorCase{"missing_image", "-o $O $F/000.ppm $D/nothing.png", 1},
                      ErrorCase{"unreadable_image", "-o $O $F/000.ppm $D/broken.png", 1},
                      ErrorCase{"different_sizes", "-o $O $F $D/small.ppm", 1},
                      ErrorCase{"unwritable_output", "-o $D/gone/out.gif $F", 1},
                      ErrorCase{"output_is_a_folder", "-o $F $F/000.ppm", 1},
                      ErrorCase{"unknown_step", "--optimize crop,shrink -o $O $F", 2},
                      ErrorCase{"reduction_out_of_range", "--reduction 9 -o $O $F", 2},
                      ErrorCase{"reduction_unknown_name", "--reduction Quantize -o $O $F", 2},
                      ErrorCase{"reduction_without_value", "-o $O $F --reduction", 2},
                      ErrorCase{"no_output", "$F", 2},
                      ErrorCase{"raw_short_last_frame", "--raw 64x48 -o $O - < $D/short.rgb", 1},
                      ErrorCase{"raw_no_frames", "--raw 64x48 -o $O - < /dev/null", 1},
                      ErrorCase{"raw_from_a_file", "--raw 64x48 -o $O $D/short.rgb", 2},
                      ErrorCase{"raw_size_unreadable", "--raw 64by48 -o $O - < $D/short.rgb", 2},
                      ErrorCase{"raw_size_zero", "--raw 0x48 -o $O - < $D/short.rgb", 2},
                      ErrorCase{"dash_without_raw", "-o $O - < $D/short.rgb", 2},
                      ErrorCase{"fps_zero", "--fps 0 -o $O $F", 2},
                      ErrorCase{"scale_above_one", "--scale 1.5 -o $O $F", 2},
                      ErrorCase{"lossy_too_far", "--lossy 500 -o $O $F", 2},
                      ErrorCase{"max_size_unreadable", "--max-size 10X -o $O $F", 2},
                      ErrorCase{"max_size_out_of_reach", "--max-size 100 -o $O $F", 1}),
    [](const auto& info) { return std::string(info.param.Name); });

// Large frames under a cap on the address space, met by the reader, the store's worker or the
// save depending on the cap: one line that says so, and no file.
TEST_F(EncodeCommand, WithoutMemoryFailsWithOneLineAndNoFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the cap leaves";
#endif
  const fs::path output = folder_ / "out.gif";
  // Caps are given in kilobytes, as ulimit -v takes them; each run reuses the same output and
  // error files.
  for (const int capKb : {300000, 400000, 500000}) {
    SCOPED_TRACE(capKb);
    // 4096 × 4096 × 3 × 4 bytes: four full raw frames of 48 MiB each, all zero.
    const std::string command =
        "ulimit -v " + std::to_string(capKb) + "; head -c " + std::to_string(4096 * 4096 * 3 * 4) +
        " /dev/zero | " + QUILLON_BUILD_DIR "/quillon-gif encode --raw 4096x4096 " +
        "--reduction none -o " + output.string() + " - 2>" + (folder_ / "err.txt").string();
    // ulimit is a shell builtin, so the cap and the pipeline run in one bash started by
    // std::system; the cap applies to head and quillon-gif, not to the test process.
    const int status = std::system(("bash -c '" + command + "'").c_str());
    // A kill by a signal under the cap fails the case instead of counting as some exit status.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = ReadFile(folder_ / "err.txt");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("memory"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(output));
  }
}

}  // namespace
}  // namespace quillon::testing
