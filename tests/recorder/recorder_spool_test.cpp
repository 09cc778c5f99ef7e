// The recorder over its spool: the same file as the save before the spool, and nothing lost to a
// kill or a full disk.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "gif/frame_list.h"
#include "gif/recording_save.h"
#include "recording/frame_store.h"
#include "recording/recorder.h"
#include "recording/spool_reader.h"
#include "recording/spool_recovery.h"
#include "shared/frame_delay.h"
#include "support/giflib_frames.h"
#include "support/racing_flock.h"
#include "support/screen_scenarios.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

constexpr TOptimizationFlags kAllSteps = ooCrop | ooMerge | ooCleanup | ooColorMap;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Tick `index` of a recording: a desktop with a square that moves and changes colour.
TBitmap Tick(int index) {
  TBitmap bitmap(48, 32, TPixelFormat::Pf32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) bitmap.SetPixelColor(x, y, {uint8_t(x * 5), uint8_t(y * 7), 90});
  const int left = index * 3 % 42, top = index * 2 % 26;
  for (int y = top; y < top + 6; ++y)
    for (int x = left; x < left + 6; ++x)
      bitmap.SetPixelColor(x, y, {uint8_t(index * 37), 255, uint8_t(index * 11)});
  return bitmap;
}

// Screens in 8-bit halftone colours that compress badly, so a small file limit is hit quickly.
TBitmap NoiseTick(int index) {
  TBitmap bitmap(64, 48, TPixelFormat::Pf32);
  uint32_t seed = uint32_t(index) * 2654435761u + 1;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64 * 4; ++x) {
      seed = seed * 1664525u + 1013904223u;
      bitmap.Row(y)[x] = uint8_t(seed >> 24);
    }
  return bitmap;
}

// The GIF shows these ticks, 15 hundredths each.
void ExpectShows(const std::string& path, const std::vector<TBitmap>& ticks) {
  const GiflibAnimation gif = ReadWithGiflib(path);
  std::vector<std::vector<uint32_t>> expected;
  for (const TBitmap& tick : ticks) expected.push_back(HalftoneScreen(tick));
  EXPECT_TRUE(JoinTimeline(gif.Frames, gif.Delays) ==
              JoinTimeline(expected, std::vector<int>(expected.size(), 15)));
}

class RecorderSpoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder_.Options = {150, kAllSteps, Output()};
    recorder_.SpoolFolder = Spools();
    recorder_.DropFramesWhenBehind = false;  // ticks here come faster than a screen's
  }

  std::string Output() const { return (gifs_ / "recording.gif").string(); }
  std::string Spools() const { return spools_.Path().string(); }

  // Saves every spool left in the spool folder, answering yes; returns the saves' results.
  // `told` gets the messages for the user.
  std::vector<TRecordingResult> RecoverAll(std::vector<TLeftOverRecording>* asked = nullptr,
                                           std::vector<std::string>* told = nullptr) {
    TRecorder recovery;
    recovery.Options = recorder_.Options;
    std::vector<TRecordingResult> results;
    RecoverLeftOverRecordings(
        Spools(),
        [&](const TLeftOverRecording& found) {
          if (asked) asked->push_back(found);
          return true;
        },
        [&](TSpoolFile spool) {
          const fs::path path =
              gifs_ / ("recovered_" + std::to_string(results.size() + 1) + ".gif");
          results.push_back(recovery.SaveLeftOver(std::move(spool), path.string()));
        },
        [&](const std::string& text) {
          if (told) told->push_back(text);
        });
    return results;
  }

  TestFolder gifs_{"quillon_gifs"};
  TestFolder spools_{"quillon_spools"};
  TRecorder recorder_;
};

// The save without a spool: each capture drawn onto one staging bitmap whose indices go straight
// into a list of frames, saved from memory.
void PresentSave(const std::vector<TBitmap>& captures, int32_t flags, const std::string& path) {
  TBitmap staging(captures[0].Width(), captures[0].Height(), TPixelFormat::Pf8);
  TFrameList frames(staging.Width(), staging.Height());
  for (const TBitmap& capture : captures) {
    staging.Draw(capture, 0, 0);
    std::vector<uint8_t> pixels;
    for (int y = 0; y < staging.Height(); ++y)
      pixels.insert(pixels.end(), staging.Row(y), staging.Row(y) + staging.Width());
    frames.Add(std::move(pixels), TimerDelayCs(150));
  }
  TSaveOptions options;
  options.Flags = flags == 1 ? ooCrop | ooMerge | ooCleanup | ooColorMap : 0;
  SaveRecording(frames, options, path);
}

TEST_F(RecorderSpoolTest, WritesTheSameBytesAsTheSaveWithoutASpool) {
  std::vector<ScreenScenario> scenarios = ScreenScenarios();
  // A later capture smaller than the first leaves the rest of the picture as it was.
  TBitmap corner(20, 10, TPixelFormat::Pf32);
  scenarios.push_back({"smaller_capture", {scenarios[3].Captures[0], corner, NoiseTick(1)}});
  for (const ScreenScenario& scenario : scenarios)
    for (int32_t flags : {1, 0}) {
      SCOPED_TRACE(scenario.Name + (flags ? " optimised" : " plain"));
      recorder_.Options.Flags = flags == 1 ? kAllSteps : 0;
      for (const TBitmap& capture : scenario.Captures) recorder_.AddCapturedFrame(capture);
      ASSERT_EQ(recorder_.Finish().Outcome, TRecordingOutcome::Saved);
      const std::string present = (gifs_ / "present.gif").string();
      PresentSave(scenario.Captures, flags, present);
      EXPECT_TRUE(ReadFile(Output()) == ReadFile(present));
      fs::remove(Output());  // the next recording takes the name again
    }
}

// A real recording process killed with SIGKILL: the next start saves every frame it had handed
// over more than a sync period before the kill, in order and with its timing.
TEST_F(RecorderSpoolTest, ARecordingKilledMidTakeIsRecoveredAtTheNextStart) {
  int ticks[2];
  ASSERT_EQ(::pipe(ticks), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ticks[0]);
    TRecorder recorder;
    recorder.SpoolFolder = Spools();
    recorder.DropFramesWhenBehind = false;
    for (int i = 1;; ++i) {
      recorder.AddCapturedFrame(Tick(i - 1));
      if (::write(ticks[1], &i, sizeof i) != sizeof i) ::_exit(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ::close(ticks[1]);
  // The first tick's count, then frames flow on for more than a sync period.
  int handed = 0;
  ASSERT_EQ(::read(ticks[0], &handed, sizeof handed), ssize_t(sizeof handed));
  const int handedEarly = handed;
  for (const auto early = Clock::now(); Clock::now() - early < std::chrono::milliseconds(1600);)
    ASSERT_EQ(::read(ticks[0], &handed, sizeof handed), ssize_t(sizeof handed));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ticks[0]);
  ASSERT_TRUE(WIFSIGNALED(status));

  std::vector<TLeftOverRecording> asked;
  const std::vector<TRecordingResult> results = RecoverAll(&asked);
  ASSERT_EQ(asked.size(), 1u);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].Outcome, TRecordingOutcome::Saved) << results[0].Reason;
  const int recovered = results[0].FrameCount;
  EXPECT_EQ(size_t(recovered), asked[0].FrameCount);
  EXPECT_GE(recovered, handedEarly);
  EXPECT_LE(recovered, handed + 1);
  std::vector<TBitmap> expected;
  for (int i = 0; i < recovered; ++i) expected.push_back(Tick(i));
  ExpectShows(results[0].Path, expected);
  EXPECT_TRUE(FindSpools(Spools()).empty());
}

TEST_F(RecorderSpoolTest, NoDeletesALeftOverRecordingAndALiveOneIsLeftAlone) {
  // One left over, one of a recording still running (its store holds the lock), one cut inside
  // its header.
  {
    TRecorder crashed;
    crashed.SpoolFolder = Spools();
    crashed.AddCapturedFrame(Tick(0));
    crashed.AddCapturedFrame(Tick(1));
  }  // destroyed without Finish: the spool stays, as after a crash
  recorder_.AddCapturedFrame(Tick(2));
  std::ofstream(spools_ / ".recording-9.spool") << "QLNS";
  ASSERT_EQ(FindSpools(Spools()).size(), 3u);

  std::vector<size_t> asked;
  int saved = 0;
  RecoverLeftOverRecordings(
      Spools(),
      [&](const TLeftOverRecording& found) {
        asked.push_back(found.FrameCount);
        return false;
      },
      [&](TSpoolFile) { ++saved; });
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(asked, std::vector<size_t>{2});
  // Only the live recording's spool is left, and it still saves.
  EXPECT_EQ(FindSpools(Spools()).size(), 1u);
  EXPECT_EQ(fs::directory_iterator(gifs_.Path()), fs::directory_iterator());
  recorder_.AddCapturedFrame(Tick(3));
  EXPECT_EQ(recorder_.Finish().Outcome, TRecordingOutcome::Saved);
  EXPECT_TRUE(FindSpools(Spools()).empty());
  ExpectShows(Output(), {Tick(2), Tick(3)});
}

// Ticks faster than the store can compress: frames are dropped rather than the tick waiting, the
// count says so, and the recording keeps its length.
TEST_F(RecorderSpoolTest, DroppedFramesAreCountedAndTheRecordingKeepsItsLength) {
  std::vector<std::string> counts;
  recorder_.DropFramesWhenBehind = true;  // as a recording's capture ticks
  recorder_.OnCountText = [&](const std::string& text) { counts.push_back(text); };
  // Two screens of noise in turn: every tick a whole new picture, handed over at memory speed.
  // Enough of them that the store falls behind at some point even when the machine is busy and
  // the ticks' thread waits for a core.
  constexpr int kTicks = 200;
  std::vector<TBitmap> screens(2, TBitmap(640, 480, TPixelFormat::Pf8));
  uint32_t seed = 1;
  for (TBitmap& screen : screens)
    for (int y = 0; y < screen.Height(); ++y)
      for (int x = 0; x < screen.Width(); ++x)
        screen.Row(y)[x] = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  for (int tick = 0; tick < kTicks; ++tick) recorder_.AddCapturedFrame(screens[tick % 2]);
  const int kept = recorder_.FrameTotal();
  ASSERT_LT(kept, kTicks);
  EXPECT_EQ(counts.back(),
            "Count - " + std::to_string(kept) + " (" + std::to_string(kTicks - kept) + " dropped)");
  const TRecordingResult result = recorder_.Finish();
  ASSERT_EQ(result.Outcome, TRecordingOutcome::Saved) << result.Reason;
  EXPECT_EQ(result.FrameCount, kept);
  const GiflibAnimation gif = ReadWithGiflib(Output());
  int hundredths = 0;
  for (int delay : gif.Delays) hundredths += delay;
  EXPECT_EQ(hundredths, 15 * kTicks);
}

// A folder the spool cannot go in stops the recording at its first frame, with the reason.
TEST_F(RecorderSpoolTest, AMissingSpoolFolderStopsTheRecordingAtOnce) {
  recorder_.SpoolFolder = Spools() + "/gone";
  std::vector<std::string> stops;
  recorder_.OnMustStop = [&](const std::string& reason) { stops.push_back(reason); };
  recorder_.AddCapturedFrame(Tick(0));
  recorder_.AddCapturedFrame(Tick(1));
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_NE(stops[0].find(Spools() + "/gone"), std::string::npos) << stops[0];
  EXPECT_EQ(recorder_.Finish().Outcome, TRecordingOutcome::NothingRecorded);
  EXPECT_FALSE(fs::exists(Output()));
  // The next recording tries again.
  recorder_.SpoolFolder = Spools();
  recorder_.AddCapturedFrame(Tick(2));
  EXPECT_EQ(recorder_.FrameTotal(), 1);
}

// The file-size limit stands in for a full disk: the spool stops growing, the recording stops
// with a message, an earlier GIF is untouched, and the frames kept are saved now or at the next
// start.
TEST_F(RecorderSpoolTest, AFullDiskStopsTheRecordingAndLosesNothingKept) {
  const std::string earlier = (gifs_ / "earlier.gif").string();
  recorder_.Options.OutputPath = earlier;
  recorder_.AddCapturedFrame(Tick(0));
  ASSERT_EQ(recorder_.Finish().Outcome, TRecordingOutcome::Saved);
  const std::string earlierBytes = ReadFile(earlier);
  recorder_.Options.OutputPath = Output();

  std::vector<std::string> stops;
  recorder_.OnMustStop = [&](const std::string& reason) { stops.push_back(reason); };
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit limit = old;
  limit.rlim_cur = 48 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  int ticks = 0;
  for (; ticks < 400 && stops.empty(); ++ticks) {
    recorder_.AddCapturedFrame(NoiseTick(ticks));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  recorder_.AddCapturedFrame(NoiseTick(ticks));  // ignored once stopped
  const TRecordingResult result = recorder_.Finish();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  ASSERT_EQ(stops.size(), 1u);
  EXPECT_NE(stops[0].find("cannot be written to " + Spools()), std::string::npos) << stops[0];
  EXPECT_NE(stops[0].find(std::strerror(EFBIG)), std::string::npos) << stops[0];
  EXPECT_EQ(ReadFile(earlier), earlierBytes);
  ASSERT_GT(result.FrameCount, 0);
  ASSERT_LT(result.FrameCount, ticks);
  std::vector<TBitmap> kept;
  for (int i = 0; i < result.FrameCount; ++i) kept.push_back(NoiseTick(i));
  if (result.Outcome == TRecordingOutcome::Saved) {
    ExpectShows(Output(), kept);
    EXPECT_TRUE(FindSpools(Spools()).empty());
  } else {
    // The GIF did not fit either: no part of it is left, and the next start saves the frames.
    ASSERT_EQ(result.Outcome, TRecordingOutcome::Failed);
    EXPECT_FALSE(fs::exists(Output()));
    const auto recovered = RecoverAll();
    ASSERT_EQ(recovered.size(), 1u);
    ASSERT_EQ(recovered[0].Outcome, TRecordingOutcome::Saved) << recovered[0].Reason;
    EXPECT_EQ(recovered[0].FrameCount, result.FrameCount);
    ExpectShows(recovered[0].Path, kept);
  }
  EXPECT_EQ(ReadFile(earlier), earlierBytes);
}

// A cancelled save stops where it is, in the colour count or while the file is written: no file
// (nor a temporary) is left, and the spool stays whole for the next start.
TEST_F(RecorderSpoolTest, ACancelledSaveLeavesNoFileAndKeepsTheSpool) {
  for (const int cancelAt : {0, 55}) {
    SCOPED_TRACE(cancelAt);
    for (int i = 0; i < 8; ++i) recorder_.AddCapturedFrame(Tick(i));
    std::optional<TSpoolFile> spool = recorder_.TakeSpool();
    ASSERT_TRUE(spool);
    std::atomic<bool> cancel = false;
    int lastReport = -1;
    TWriteControl control;
    control.Cancel = &cancel;
    control.Progress = [&](int percent) {
      lastReport = percent;
      if (percent >= cancelAt) cancel = true;
    };
    const TRecordingResult result = WriteRecording(*spool, recorder_.Options, Output(), control);
    spool.reset();
    EXPECT_EQ(result.Outcome, TRecordingOutcome::Cancelled);
    EXPECT_LT(lastReport, 100);
    EXPECT_EQ(fs::directory_iterator(gifs_.Path()), fs::directory_iterator());
    const auto recovered = RecoverAll();
    ASSERT_EQ(recovered.size(), 1u);
    ASSERT_EQ(recovered[0].Outcome, TRecordingOutcome::Saved) << recovered[0].Reason;
    ExpectShows(recovered[0].Path,
                {Tick(0), Tick(1), Tick(2), Tick(3), Tick(4), Tick(5), Tick(6), Tick(7)});
    fs::remove(recovered[0].Path);
  }
}

// A save never replaces what has its name: a link that leads nowhere, or the file of another
// save that took the name while this GIF was written. It takes the next free name and says so.
TEST_F(RecorderSpoolTest, ASaveNeverReplacesWhatHasItsName) {
  const fs::path nowhere = gifs_ / "nowhere.gif";
  const std::string next = (gifs_ / "recording (2).gif").string();
  struct Case {
    const char* Name;
    bool Meanwhile;  // the file comes while the GIF is written; else a link is there before
  } cases[] = {{"a dangling link", false}, {"another save's file", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto& entry : fs::directory_iterator(gifs_.Path())) fs::remove(entry.path());
    if (!c.Meanwhile) fs::create_symlink(nowhere, Output());
    recorder_.OnProgress = [&](int) {
      if (c.Meanwhile && !fs::exists(Output())) std::ofstream(Output()) << "theirs";
    };
    recorder_.AddCapturedFrame(Tick(0));
    recorder_.AddCapturedFrame(Tick(1));
    const TRecordingResult result = recorder_.Finish();
    ASSERT_EQ(result.Outcome, TRecordingOutcome::Saved) << result.Reason;
    EXPECT_EQ(result.Path, next);
    ExpectShows(next, {Tick(0), Tick(1)});
    if (c.Meanwhile) {
      EXPECT_EQ(ReadFile(Output()), "theirs");
    } else {
      EXPECT_TRUE(fs::is_symlink(Output()));
      EXPECT_FALSE(fs::exists(nowhere));
    }
  }
}

// Another start's recovery that finds a new spool between its creation and its lock (which
// deletes a spool without a frame) does not take the recording's spool from it.
TEST_F(RecorderSpoolTest, ARecoveryAtTheMomentASpoolIsCreatedLeavesTheRecordingItsSpool) {
  RaceNextLock(".recording", [&] { RecoverAll(); });
  recorder_.AddCapturedFrame(Tick(0));
  EXPECT_TRUE(RaceRan());
  const std::vector<std::string> spools = FindSpools(Spools());
  ASSERT_EQ(spools.size(), 1u);
  EXPECT_FALSE(TSpoolFile::OpenLeftOver(spools[0])) << "the recording's spool is not held";
  recorder_.AddCapturedFrame(Tick(1));
  ASSERT_EQ(recorder_.Finish().Outcome, TRecordingOutcome::Saved);
  ExpectShows(Output(), {Tick(0), Tick(1)});
}

// A spool whose start cannot be read is a recording all the same: it is never deleted, but kept
// under a name that says why, with one message; only a spool cut before its first frame was
// complete (a crash at once) holds nothing and goes.
TEST_F(RecorderSpoolTest, ASpoolThatCannotBeReadIsKeptAsideWithOneMessage) {
  struct Case {
    const char* Name;
    size_t At;          // the byte changed
    uint8_t Flip;       // the bits changed there
    size_t CutTo;       // or the size the file is cut to
    const char* Aside;  // what the name it is kept under says; nothing when deleted
    const char* Says;   // and the message
  } cases[] = {
      {"a bit of the header", 10, 0x04, 0, ".damaged-", "damaged"},
      {"a bit of the first record's header", kSpoolHeaderSize + 5, 0x01, 0, ".damaged-", "damaged"},
      {"a bit of the first frame", kSpoolHeaderSize + kRecordHeaderSize + 3, 0x80, 0, ".damaged-",
       "damaged"},
      {"another format version", 7, '1' ^ '2', 0, ".other-version-", "another version"},
      {"cut inside the first record", 0, 0, kSpoolHeaderSize + 20, nullptr, nullptr},
  };
  const std::string spool = (spools_ / ".recording.spool").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto& entry : fs::directory_iterator(spools_.Path())) fs::remove(entry.path());
    {
      TRecorder crashed;
      crashed.SpoolFolder = Spools();
      crashed.AddCapturedFrame(Tick(0));
      crashed.AddCapturedFrame(Tick(1));
    }  // destroyed without Finish, as by a crash
    if (c.CutTo > 0) fs::resize_file(spool, c.CutTo);
    std::string bytes = ReadFile(spool);
    if (c.CutTo == 0) {
      bytes[c.At] = char(bytes[c.At] ^ c.Flip);
      std::ofstream(spool, std::ios::binary) << bytes;
    }

    std::vector<TLeftOverRecording> asked;
    std::vector<std::string> told;
    EXPECT_TRUE(RecoverAll(&asked, &told).empty());
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(FindSpools(Spools()).empty());
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(spools_.Path())) left.push_back(entry.path());
    if (!c.Aside) {
      EXPECT_TRUE(left.empty());
      EXPECT_TRUE(told.empty());
      continue;
    }
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].string().rfind(spool + c.Aside, 0), 0u) << left[0];
    EXPECT_TRUE(ReadFile(left[0]) == bytes);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(c.Says), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(left[0].string()), std::string::npos) << told[0];
    // Said once: the next start finds no spool.
    told.clear();
    RecoverAll(&asked, &told);
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(fs::exists(left[0]));
  }
}

// A GIF that does not fit on the disk says why in the first words the user reads.
TEST_F(RecorderSpoolTest, AFullDiskIsTheReasonGivenForAFailedSave) {
  TestFolder disk("quillon_full_disk");
  if (::mount("tmpfs", disk.Path().c_str(), "tmpfs", 0, "size=8k") != 0)
    GTEST_SKIP() << "no small file system of the test's own: " << std::strerror(errno);
  recorder_.Options.OutputPath = (disk / "recording.gif").string();
  for (int i = 0; i < 8; ++i) recorder_.AddCapturedFrame(NoiseTick(i));
  const TRecordingResult result = recorder_.Finish();
  const bool left = fs::exists(disk / "recording.gif");
  ::umount2(disk.Path().c_str(), MNT_DETACH);
  EXPECT_EQ(result.Outcome, TRecordingOutcome::Failed);
  EXPECT_EQ(result.Reason, std::strerror(ENOSPC));
  EXPECT_FALSE(left);
}

}  // namespace
}  // namespace quillon::testing
