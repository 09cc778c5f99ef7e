// The toolbar's command sequences on the controller alone, with a fake window, viewfinder,
// screen and timers: no display.

#include "recording/toolbar_controller.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "shared/halftone_palette.h"
#include "shared/program_folder.h"
#include "support/fake_timer.h"
#include "support/giflib_frames.h"
#include "support/giflib_writer.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

// What the window shows, as the controller last told it.
class TFakeView : public TToolbarView {
 public:
  void ShowLook(TWindowLook value) override { look = value; }
  // Any state other than Stopped, whether Recording or Paused, turns the record button into a stop
  // button; only Paused shows the paused mark.
  void ShowRecordingState(TRecordingState state) override {
    recordButtonStops = state != TRecordingState::Stopped;
    pausedShown = state == TRecordingState::Paused;
  }
  void ShowCountdown(int seconds) override { countdown.push_back(seconds); }
  void ShowPlayerControls(bool visible) override { playerControls = visible; }
  void ShowBanner(bool visible) override { banner = visible; }
  void ShowFrame(const TBitmap&) override { ++framesShown; }
  void ShowPosition(int value) override { position = value; }
  void SetPositionMaximum(int maximum) override { positionMaximum = maximum; }
  void ShowCount(const std::string& text) override { count = text; }
  void ShowCountVisible(bool visible) override { countVisible = visible; }
  void ShowProgress(int) override {}
  void ShowProgressVisible(bool visible) override { progressVisible = visible; }
  void ShowSaveFailure(const std::string& path, const std::string&) override {
    failures.push_back(path);
  }
  void ShowRecordingStopped(const std::string& reason) override { stops.push_back(reason); }
  void MakeTopmost() override {}
  void PlaceHole(const TDeviceRect& hole) override { placed.push_back(hole); }
  // Runs duringSave at most once: std::exchange clears the member before the call, so later
  // progress reports, or a pump from inside the task itself, find nothing left to run.
  void RunPendingMessages() override {
    if (duringSave) std::exchange(duringSave, nullptr)();
  }
  // Deferred work is only queued here and nothing runs until the test calls RunLater, so a test
  // can check the state between an event and the work it posted.
  void Later(std::function<void()> task) override { later.push_back(std::move(task)); }
  void RunLater() {
    // The queue is checked on every pass, so tasks posted by a running task are run in the same
    // drain, in the order they were posted.
    while (!later.empty()) {
      // The task is taken off the queue before it runs, so the queue can grow from inside the
      // call.
      auto task = std::move(later.front());
      later.pop_front();
      task();
    }
  }

  TWindowLook look = TWindowLook::Player;
  bool recordButtonStops = false, pausedShown = false, playerControls = false, banner = false;
  std::vector<int> countdown;
  std::vector<TDeviceRect> placed;
  bool countVisible = false, progressVisible = false;
  // -1 marks a position or maximum the controller has not reported yet.
  int framesShown = 0, position = -1, positionMaximum = -1;
  std::string count;
  std::vector<std::string> failures, stops;
  std::function<void()> duringSave;  // run once at the save's first progress report
  std::deque<std::function<void()>> later;
};

class TFakeViewfinder : public TViewfinderShape {
 public:
  void Enter() override { entered = true; }
  void Leave() override { entered = false; }
  void LockSize(bool value) override { locked = value; }
  // The counter is incremented before use, so names start at rec1.gif and go on as rec2.gif and so
  // on in the program folder; setting names to 100 makes the next name rec101.gif.
  std::string NewOutputName() override {
    return (fs::path(ProgramFolder()) / ("rec" + std::to_string(++names) + ".gif")).string();
  }
  // room lets a test decide whether the viewfinder reports space for the banner; it starts true.
  bool RoomForBanner() const override { return room; }

  bool entered = false, locked = false, room = true;
  int names = 0;
};

// Hands the controller 8-bit halftone captures of one size, a new picture each time.
class TFakeScreen : public TCaptureSource {
 public:
  // duringCapture runs before the frame is built and handed over, so a timer fired from it comes
  // due while this capture is still in progress.
  void CaptureFrame(bool) override {
    ++captures;
    if (duringCapture) duringCapture();
    TBitmap frame(24, 16, TPixelFormat::Pf8);
    frame.SetPalette({HalftonePalette().begin(), HalftonePalette().end()});
    for (int y = 0; y < frame.Height(); ++y)
      for (int x = 0; x < frame.Width(); ++x) frame.Row(y)[x] = uint8_t(10 + captures + (x > 8));
    // controller must be set before the first capture; the fixture sets it right after building
    // the controller.
    controller->FrameCaptured(frame);
  }
  void CaptureSnapshot() override { ++snapshots; }

  TToolbarController* controller = nullptr;
  std::function<void()> duringCapture;
  int captures = 0, snapshots = 0;
};

class ToolbarControllerTest : public ::testing::Test {
 protected:
  ToolbarControllerTest() {
    // Shared values outlive a single test in this process, so they are reset before the controller
    // reads or writes any of them.
    SharedValue::ResetAllForTests();
    // The program folder is this test's temporary folder, so the output names from the fake
    // viewfinder land inside it.
    SetProgramFolder(folder_.Path().string() + "/");
    // The raw pointer is kept before ownership moves into the controller; it stays valid for as
    // long as controller_ lives.
    auto capture = std::make_unique<testing::FakeTimer>();
    captureTimer_ = capture.get();
    controller_ = std::make_unique<TToolbarController>(
        view_, viewfinder_, screen_, settings_, std::move(capture),
        std::make_unique<testing::FakeTimer>(), TRgb{1, 2, 3});
    screen_.controller = controller_.get();
    // With ClockMs replaced, frame delays come from nowMs_ and not from the wall clock.
    controller_->ClockMs = [this] { return nowMs_; };
    // Startup comes first and LoadSettings after; the timer test relies on each LoadSettings call
    // applying the loaded period again.
    controller_->Startup();
    settings_.LoadSettings();
  }

  // Capture ticks, each `periodMs` after the one before.
  void Ticks(int count, int periodMs = 150) {
    for (int i = 0; i < count; ++i) {
      // The clock moves before the timer fires, so each tick sees a time exactly periodMs after
      // the one before.
      nowMs_ += periodMs;
      captureTimer_->Fire();
    }
  }
  // Record, `ticks` capture ticks, Record a period after the last.
  void Record(int ticks) {
    controller_->RecordClicked();
    Ticks(ticks);
    // Stopping a full period after the last tick gives the last frame the same delay as the
    // others.
    nowMs_ += 150;
    controller_->RecordClicked();
  }
  std::string GifFile() const { return SharedValue(kGifFileValue).AsText(); }

  // Members are built in declaration order: settings_ needs folder_ first, and controller_,
  // declared last, is destroyed first, before the view, viewfinder, screen and settings it refers
  // to.
  TestFolder folder_{"quillon_controller"};
  TSettingsStore settings_{(folder_ / "Setings.ini").string()};
  TFakeView view_;
  TFakeViewfinder viewfinder_;
  TFakeScreen screen_;
  testing::FakeTimer* captureTimer_ = nullptr;
  int64_t nowMs_ = 1'000'000;
  std::unique_ptr<TToolbarController> controller_;
};

TEST_F(ToolbarControllerTest, StartsAsAnIdleViewfinderAndModeSwitchesBetweenTheTwo) {
  // Mode 1 is the viewfinder and 0 the player, as the assertions after each ModeClicked show.
  EXPECT_EQ(controller_->Mode(), 1);
  EXPECT_EQ(SharedValue(kModeValue).AsInt(), 1);
  EXPECT_TRUE(viewfinder_.entered);
  EXPECT_EQ(view_.look, TWindowLook::Idle);
  EXPECT_FALSE(view_.playerControls);
  EXPECT_EQ(fs::file_size(folder_ / "Setings.ini"), 85u);
  EXPECT_EQ(captureTimer_->Interval(), 150);

  controller_->ModeClicked();
  EXPECT_EQ(SharedValue(kModeValue).AsInt(), 0);
  EXPECT_FALSE(viewfinder_.entered);
  EXPECT_FALSE(controller_->ViewfinderActive());
  EXPECT_EQ(view_.look, TWindowLook::Player);
  EXPECT_FALSE(view_.playerControls);  // nothing recorded yet
  EXPECT_TRUE(view_.banner);
  controller_->RecordClicked();  // nothing in player mode
  EXPECT_FALSE(controller_->Recording());
  controller_->SnapshotClicked();
  EXPECT_EQ(screen_.snapshots, 0);

  controller_->ModeClicked();
  EXPECT_TRUE(viewfinder_.entered);
  controller_->SnapshotClicked();
  EXPECT_EQ(screen_.snapshots, 1);
}

TEST_F(ToolbarControllerTest, CapturePeriodFollowsTheLoadedTimerWithAFloor) {
  // Each case rewrites the settings file and reloads it: 40 ms is kept, while 0, -5 and 3 all come
  // out as 10, a floor on the period.
  for (const auto& [written, period] : {std::pair{40, 40}, {0, 10}, {-5, 10}, {3, 10}}) {
    std::ofstream(folder_ / "Setings.ini") << "[Optimization]\nTimer=" << written << "\n";
    settings_.LoadSettings();
    EXPECT_EQ(captureTimer_->Interval(), period) << written;
  }
}

TEST_F(ToolbarControllerTest, RecordingLocksTheSizeCapturesAtEachTickAndEndsInThePlayer) {
  controller_->RecordClicked();
  EXPECT_TRUE(controller_->Recording());
  EXPECT_TRUE(viewfinder_.locked);
  EXPECT_TRUE(view_.recordButtonStops);
  EXPECT_EQ(view_.look, TWindowLook::Recording);
  EXPECT_TRUE(captureTimer_->Enabled());
  Ticks(3);
  EXPECT_EQ(view_.count, "Count - 2");  // the third waits for the next to know its delay
  EXPECT_TRUE(view_.countVisible);
  nowMs_ += 150;
  controller_->RecordClicked();

  EXPECT_FALSE(controller_->Recording());
  EXPECT_FALSE(viewfinder_.locked);
  EXPECT_FALSE(view_.recordButtonStops);
  EXPECT_FALSE(captureTimer_->Enabled());
  EXPECT_FALSE(view_.countVisible);
  EXPECT_FALSE(view_.progressVisible);
  // The save runs within the stop click, so the file already exists when RecordClicked returns.
  ASSERT_TRUE(fs::exists(controller_->LastOutputName()));
  EXPECT_EQ(GifFile(), controller_->LastOutputName());
  EXPECT_EQ(ReadWithGiflib(GifFile()).frames.size(), 3u);
  // The player holds the new recording, paused on its first frame, with every control.
  EXPECT_EQ(controller_->Mode(), 0);
  EXPECT_EQ(view_.look, TWindowLook::Player);
  EXPECT_EQ(controller_->Player().FrameCount(), 3);
  EXPECT_EQ(controller_->Player().CurrentIndex(), 0);
  EXPECT_FALSE(controller_->Player().Playing());
  EXPECT_TRUE(view_.playerControls);
  EXPECT_FALSE(view_.banner);

  // Back in the viewfinder and out again: the recording still gives the player controls.
  controller_->ModeClicked();
  EXPECT_FALSE(view_.playerControls);
  controller_->ModeClicked();
  EXPECT_TRUE(view_.playerControls);
}

TEST_F(ToolbarControllerTest, NothingRecordedOrAFailedSaveStaysInRecordMode) {
  // Starting and stopping with no ticks writes no file, reports no failure and stays in the
  // viewfinder.
  Record(0);
  EXPECT_EQ(controller_->Mode(), 1);
  EXPECT_TRUE(view_.failures.empty());
  EXPECT_EQ(view_.look, TWindowLook::Idle);

  // A folder where the file should go: the save fails, the user is told, record mode stays,
  // also when a Mode click during the save had left it.
  viewfinder_.names = 100;
  // A directory under the name the fake viewfinder hands out next makes the save fail.
  fs::create_directories(folder_ / "rec101.gif");
  // This Mode click runs inside the save, at its first progress report, through
  // RunPendingMessages.
  view_.duringSave = [this] { controller_->ModeClicked(); };
  Record(2);
  ASSERT_EQ(view_.failures.size(), 1u);
  EXPECT_EQ(view_.failures[0], (folder_ / "rec101.gif").string());
  EXPECT_EQ(controller_->Mode(), 1);
  EXPECT_TRUE(viewfinder_.entered);
}

TEST_F(ToolbarControllerTest, ClicksDuringTheSaveEndInThePlayerOnTheNewRecording) {
  const std::string other = (folder_ / "other.gif").string();
  testing::WriteSolidFramesGif(other, {{255, 0, 0}, {0, 0, 255}}, 8, 8, 100);
  struct Case {
    const char* name;
    std::function<void()> duringSave;
  };
  const Case cases[] = {
      {"Record", [this] { controller_->RecordClicked(); }},
      {"Mode", [this] { controller_->ModeClicked(); }},
      {"Mode twice",
       [this] {
         controller_->ModeClicked();
         controller_->ModeClicked();
       }},
      {"a file picked",
       [this, other] {
         SharedValue(kGifFileValue).Set(other);
         controller_->GifChosen();
       }},
  };
  // All cases share one controller; a case that ended in the player is taken back to the
  // viewfinder first, since a record click does nothing in player mode.
  for (const Case& c : cases) {
    if (controller_->Mode() == 0) controller_->ModeClicked();
    view_.duringSave = c.duringSave;
    Record(3);
    EXPECT_FALSE(controller_->Recording()) << c.name;
    EXPECT_EQ(controller_->Mode(), 0) << c.name;
    EXPECT_TRUE(view_.playerControls) << c.name;
    // Even when another file was picked during the save, the player ends on the recording just
    // written.
    EXPECT_EQ(GifFile(), controller_->LastOutputName()) << c.name;
    EXPECT_EQ(controller_->Player().FrameCount(), 3) << c.name;
  }
}

TEST_F(ToolbarControllerTest, PlayRemembersThePausedFrameUntilStop) {
  const std::string path = (folder_ / "ten.gif").string();
  std::vector<TRgb> colours;
  // Ten solid frames whose red rises by 20 each, so every frame differs from the one before.
  for (int i = 0; i < 10; ++i) colours.push_back({uint8_t(20 * i), 0, 0});
  testing::WriteSolidFramesGif(path, colours, 8, 8, 100);
  SharedValue(kGifFileValue).Set(path);
  controller_->ModeClicked();

  controller_->PlayClicked();
  EXPECT_TRUE(controller_->Player().Playing());
  EXPECT_EQ(view_.positionMaximum, 10);
  // Position 7, set before Play and Pause, is what PlayMemory keeps; the next Play resumes from
  // it, and Stop resets it to 0.
  controller_->PositionMoved(7);
  controller_->PlayClicked();
  controller_->PauseClicked();
  EXPECT_EQ(controller_->PlayMemory(), 7);
  controller_->PlayClicked();
  EXPECT_EQ(controller_->Player().CurrentIndex(), 7);
  EXPECT_EQ(view_.position, 7);

  controller_->StopClicked();
  EXPECT_EQ(controller_->PlayMemory(), 0);
  EXPECT_EQ(view_.position, 0);
  EXPECT_FALSE(controller_->Player().Playing());
  controller_->PlayClicked();
  EXPECT_EQ(controller_->Player().CurrentIndex(), 0);

  // Entering the viewfinder stops the player on frame 0.
  controller_->ModeClicked();
  EXPECT_FALSE(controller_->Player().Playing());
  EXPECT_EQ(view_.position, 0);
}

TEST_F(ToolbarControllerTest, ATickDueDuringATickRunsAfterItNeverInsideIt) {
  controller_->RecordClicked();
  int depth = 0, deepest = 0, nested = 0;
  screen_.duringCapture = [&] {
    deepest = std::max(deepest, ++depth);
    // Firing the timer from inside a capture must not start a nested capture: deepest stays 1,
    // while each of the two extra fires still produces a capture afterwards, three in all.
    if (nested++ < 2) captureTimer_->Fire();  // the timer comes due again mid-capture
    --depth;
  };
  Ticks(1);
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(screen_.captures, 3);

  // Once stopped, a pending tick does not capture again.
  nested = 0;
  screen_.duringCapture = [&] {
    if (nested++ == 0) {
      // The timer comes due and is then disabled within one capture; that pending tick is dropped,
      // so only the tick from Ticks counts, taking the total from 3 to 4.
      captureTimer_->Fire();
      captureTimer_->SetEnabled(false);
    }
  };
  Ticks(1);
  EXPECT_EQ(screen_.captures, 4);
}

// Late ticks, a tick caught up at once, a slow stop: every frame lasts until the next one, and the
// delays add up to the time recorded.
TEST_F(ToolbarControllerTest, DelaysAreTheTimeUntilTheNextFrameAndAddUpUnderALateTimer) {
  const int64_t start = nowMs_;
  controller_->RecordClicked();
  // Ticks land 150, 304, 453, 843, 845, 996, 1139 and 1176 ms after the start, and the stop comes
  // at 1272. The expected delays match rounding each frame's end time to hundredths and taking
  // differences: ends at 304, 453, 843, 996, 1139, 1176 and 1272 ms round to 30, 45, 84, 100, 114,
  // 118 and 127.
  for (int gapMs : {150, 154, 149, 390, 2, 151, 143, 37}) Ticks(1, gapMs);
  nowMs_ += 96;
  controller_->RecordClicked();
  const auto gif = ReadWithGiflib(GifFile());
  // The first frame shows from the start; the capture 2 ms after a late one replaced it.
  EXPECT_EQ(gif.delays, (std::vector<int>{30, 15, 39, 16, 14, 4, 9}));
  int total = 0;
  for (int delay : gif.delays) total += delay;
  // With these numbers the delays sum to 1270 ms against 1272 ms recorded, inside the 5 ms
  // tolerance.
  EXPECT_NEAR(total * 10, nowMs_ - start, 5);
}

TEST_F(ToolbarControllerTest, PausedTimeIsNotRecorded) {
  const int64_t start = nowMs_;
  controller_->RecordClicked();
  Ticks(4);
  // Ticks have landed 150 to 600 ms after the start, and the pause comes at 670.
  nowMs_ += 70;
  controller_->PauseRecordingClicked();
  EXPECT_TRUE(controller_->RecordingPaused());
  EXPECT_TRUE(controller_->Recording());
  EXPECT_FALSE(captureTimer_->Enabled());
  EXPECT_EQ(view_.look, TWindowLook::Paused);
  EXPECT_TRUE(view_.pausedShown);
  EXPECT_TRUE(viewfinder_.locked);
  nowMs_ += 2000;
  // This capture arrives while paused and is not kept: 4 frames before the pause and 3 after it
  // make the 7 checked below.
  screen_.CaptureFrame(false);  // a tick already on its way when the pause came
  controller_->PauseRecordingClicked();
  EXPECT_FALSE(controller_->RecordingPaused());
  EXPECT_EQ(view_.look, TWindowLook::Recording);
  EXPECT_TRUE(captureTimer_->Enabled());
  Ticks(3);
  nowMs_ += 40;
  // A pause, then the stop while paused: the time after the pause is not recorded either.
  controller_->PauseRecordingClicked();
  nowMs_ += 5000;
  controller_->RecordClicked();
  EXPECT_FALSE(controller_->RecordingPaused());
  EXPECT_FALSE(view_.pausedShown);

  const auto gif = ReadWithGiflib(GifFile());
  ASSERT_EQ(gif.frames.size(), 7u);
  // The frame before the pause keeps its own time: 70 ms before the pause, 150 after it.
  EXPECT_EQ(gif.delays[3], 22);
  int total = 0;
  for (int delay : gif.delays) total += delay;
  // The recorded time is 670 ms before the first pause plus 490 ms from the resume at 2670 to the
  // second pause at 3160, 1160 ms in all, which is the clock minus both paused spans.
  EXPECT_EQ(total * 10, nowMs_ - start - 2000 - 5000);

  // Nothing to pause without a recording.
  controller_->PauseRecordingClicked();
  EXPECT_FALSE(controller_->RecordingPaused());
}

TEST_F(ToolbarControllerTest, CountdownCountsThreeSecondsBeforeTheFirstFrame) {
  controller_->SetCountdown(true);
  controller_->RecordClicked();
  EXPECT_EQ(controller_->CountdownLeft(), 3);
  // During the countdown the timer fires once a second; once the countdown reaches 0 it returns to
  // the 150 ms period.
  EXPECT_EQ(captureTimer_->Interval(), 1000);
  controller_->PauseRecordingClicked();  // nothing to pause yet
  EXPECT_FALSE(controller_->RecordingPaused());
  Ticks(3, 1000);
  EXPECT_EQ(view_.countdown, (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(screen_.captures, 0);
  EXPECT_EQ(captureTimer_->Interval(), 150);
  const int64_t start = nowMs_;
  Ticks(2);
  nowMs_ += 150;
  controller_->RecordClicked();
  const auto gif = ReadWithGiflib(GifFile());
  // The first frame counts from the end of the countdown, 300 ms up to the second capture, and the
  // second lasts 150 ms up to the stop.
  EXPECT_EQ(gif.delays, (std::vector<int>{30, 15}));
  EXPECT_EQ(nowMs_ - start, 450);

  // Stopped during the countdown: nothing is written, the period is back.
  controller_->ModeClicked();
  // The last save had left the player open, so the ModeClicked just before returns to the
  // viewfinder, where this click starts a new countdown.
  controller_->RecordClicked();
  Ticks(1, 1000);
  controller_->RecordClicked();
  EXPECT_EQ(view_.countdown.back(), 0);
  EXPECT_EQ(controller_->Mode(), 1);
  EXPECT_EQ(captureTimer_->Interval(), 150);
  EXPECT_FALSE(captureTimer_->Enabled());
}

TEST_F(ToolbarControllerTest, FitToAWindowPlacesTheHoleOverItsClientAreaOnTheScreen) {
  const TDeviceRect screen{0, 0, 1280, 800};
  struct Case {
    const char* name;
    TDeviceRect frame;
    TFrameExtents extents;
    std::optional<TDeviceRect> hole;
  };
  // Extents read as left, right, top and bottom: the decorated frame at 100, 50, sized 410 by 330,
  // loses 5 on each side, 25 at the top and 5 at the bottom, which gives a 400 by 300 hole at 105,
  // 75. A client area partly past the screen is clipped to it; one wholly outside, or with no area
  // left, places no hole.
  const Case cases[] = {
      {"decorated", {100, 50, 410, 330}, {5, 5, 25, 5}, TDeviceRect{105, 75, 400, 300}},
      {"undecorated", {10, 20, 640, 480}, {}, TDeviceRect{10, 20, 640, 480}},
      {"past the left and top", {-50, -30, 300, 200}, {4, 4, 20, 4}, TDeviceRect{0, 0, 246, 166}},
      {"past the right and bottom",
       {1200, 700, 200, 200},
       {1, 1, 1, 1},
       TDeviceRect{1201, 701, 79, 99}},
      {"off the screen", {1300, 0, 100, 100}, {}, std::nullopt},
      {"all frame", {0, 0, 10, 30}, {5, 5, 25, 5}, std::nullopt},
  };
  for (const Case& c : cases) {
    view_.placed.clear();
    controller_->FitToWindow(c.frame, c.extents, screen);
    if (c.hole) {
      ASSERT_EQ(view_.placed.size(), 1u) << c.name;
      EXPECT_EQ(view_.placed[0], *c.hole) << c.name;
    } else {
      EXPECT_TRUE(view_.placed.empty()) << c.name;
    }
  }

  // From the player it returns to the viewfinder first; a running recording keeps its place.
  controller_->ModeClicked();
  view_.placed.clear();
  // From the player, placing a hole first returns to the viewfinder.
  controller_->PlaceHole({0, 0, 640, 480});
  EXPECT_EQ(controller_->Mode(), 1);
  EXPECT_EQ(view_.placed.size(), 1u);
  controller_->RecordClicked();
  // While a recording runs, a new hole is not placed, so the count stays at one.
  controller_->PlaceHole({0, 0, 800, 600});
  EXPECT_EQ(view_.placed.size(), 1u);
}

TEST_F(ToolbarControllerTest, AFrameStoreFaultStopsTheRecordingFromTheEventLoop) {
  // A spool folder that does not exist makes the frame store fail.
  controller_->Recorder().SpoolFolder = (folder_ / "missing" / "folder").string();
  controller_->RecordClicked();
  Ticks(2);
  EXPECT_TRUE(controller_->Recording()) << "stopped inside the tick";
  // The stop is posted once through Later instead of running inside the tick; RunLater then
  // carries it out.
  ASSERT_EQ(view_.later.size(), 1u);
  view_.RunLater();
  EXPECT_FALSE(controller_->Recording());
  EXPECT_EQ(view_.stops.size(), 1u);
  EXPECT_FALSE(captureTimer_->Enabled());
}

}  // namespace
}  // namespace quillon::testing
