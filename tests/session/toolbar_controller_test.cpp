// The toolbar's command sequences on the controller alone, with a fake window, viewfinder,
// screen and timers: no display.

#include "session/toolbar_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "recording/frame_store.h"
#include "recording/spool_file.h"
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
  void ShowLook(TWindowLook value) override { Look = value; }
  void ShowRecordingState(TRecordingState state) override {
    RecordButtonStops = state != TRecordingState::Stopped;
    PausedShown = state == TRecordingState::Paused;
  }
  void ShowCountdown(int seconds) override { Countdown.push_back(seconds); }
  void ShowPlayerControls(bool visible) override { PlayerControls = visible; }
  void ShowBanner(bool visible) override { Banner = visible; }
  void ShowFrame(const TBitmap&) override { ++FramesShown; }
  void ShowPosition(int value) override { Position = value; }
  void SetPositionMaximum(int maximum) override { PositionMaximum = maximum; }
  void ShowCount(const std::string& text) override { Count = text; }
  void ShowCountVisible(bool visible) override { CountVisible = visible; }
  void ShowProgress(int) override {}
  void ShowProgressVisible(bool visible) override { ProgressVisible = visible; }
  void ShowSaveFailure(const std::string& path, const std::string&) override {
    Failures.push_back(path);
  }
  void ShowRecordingStopped(const std::string& reason) override { Stops.push_back(reason); }
  void ShowNotStarted(const std::string& reason) override { NotStarted.push_back(reason); }
  void ShowSaveSummary(const std::string& summary, bool overBudget) override {
    Summaries.push_back(summary + (overBudget ? " (over)" : ""));
  }
  void MakeTopmost() override {}
  void PlaceHole(const TDeviceRect& hole) override { Placed.push_back(hole); }
  bool AskDiscard() override {
    ++DiscardQuestions;
    return DiscardAnswer;
  }
  // From any thread, as the window's event loop takes tasks. While the save is held, the
  // writer's thread waits in here at its first report, so a test acts in the middle of a save.
  void Later(std::function<void()> task) override {
    std::unique_lock lock(mutex_);
    laterTasks_.push_back(std::move(task));
    changed_.notify_all();
    if (std::this_thread::get_id() != testThread_)
      changed_.wait(lock, [this] { return !holdSave_; });
  }
  void HoldSave(bool hold) {
    std::lock_guard lock(mutex_);
    holdSave_ = hold;
    changed_.notify_all();
  }
  // Waits until the writer's thread has reported.
  void WaitForTask() {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(
        changed_.wait_for(lock, std::chrono::seconds(20), [this] { return !laterTasks_.empty(); }));
  }
  // Runs the tasks handed over, waiting for more while `more` says so.
  void RunLater(const std::function<bool()>& more = [] { return false; }) {
    std::unique_lock lock(mutex_);
    for (;;) {
      while (!laterTasks_.empty()) {
        auto task = std::move(laterTasks_.front());
        laterTasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
      }
      if (!more()) return;
      ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(20), [this] {
        return !laterTasks_.empty();
      })) << "the save never ended";
    }
  }
  size_t TasksWaiting() {
    std::lock_guard lock(mutex_);
    return laterTasks_.size();
  }

  TWindowLook Look = TWindowLook::Player;
  bool RecordButtonStops = false, PausedShown = false, PlayerControls = false, Banner = false;
  std::vector<int> Countdown;
  std::vector<TDeviceRect> Placed;
  bool CountVisible = false, ProgressVisible = false;
  int FramesShown = 0, Position = -1, PositionMaximum = -1;
  std::string Count;
  std::vector<std::string> Failures, Stops, NotStarted, Summaries;
  bool DiscardAnswer = false;
  int DiscardQuestions = 0;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> laterTasks_;
  bool holdSave_ = false;
  const std::thread::id testThread_ = std::this_thread::get_id();
};

class TFakeViewfinder : public TViewfinderShape {
 public:
  void Enter() override { Entered = true; }
  void Leave() override { Entered = false; }
  void LockSize(bool value) override { Locked = value; }
  std::string NewOutputName() override {
    return (fs::path(Folder.empty() ? ProgramFolder() : Folder) /
            ("rec" + std::to_string(++Names) + ".gif"))
        .string();
  }
  bool RoomForBanner() const override { return Room; }

  bool Entered = false, Locked = false, Room = true;
  int Names = 0;
  std::string Folder;  // where the names are; the program folder when empty
};

// Hands the controller 8-bit halftone captures of one size, a new picture each time.
class TFakeScreen : public TCaptureSource {
 public:
  void CaptureFrame(bool) override {
    ++Captures;
    if (DuringCapture) DuringCapture();
    TBitmap frame(24, 16, TPixelFormat::Pf8);
    frame.SetPalette({HalftonePalette().begin(), HalftonePalette().end()});
    for (int y = 0; y < frame.Height(); ++y)
      for (int x = 0; x < frame.Width(); ++x) frame.Row(y)[x] = uint8_t(10 + Captures + (x > 8));
    Controller->FrameCaptured(frame);
  }
  void CaptureSnapshot() override { ++Snapshots; }
  std::string Acquire() override {
    ++Acquired;
    Held = true;
    if (DuringAcquire) DuringAcquire();
    return Refusal;
  }
  void Release() override { Held = false; }
  std::string ScreenLost() const override { return Lost; }

  TToolbarController* Controller = nullptr;
  std::function<void()> DuringCapture, DuringAcquire;
  int Captures = 0, Snapshots = 0, Acquired = 0;
  bool Held = false;  // between an Acquire and its Release
  std::string Lost, Refusal;
};

class ToolbarControllerTest : public ::testing::Test {
 protected:
  ToolbarControllerTest() {
    SharedValue::ResetAllForTests();
    SetProgramFolder(folder_.Path().string() + "/");
    auto capture = std::make_unique<testing::FakeTimer>();
    captureTimer_ = capture.get();
    controller_ = std::make_unique<TToolbarController>(
        view_, viewfinder_, screen_, settings_, std::move(capture),
        std::make_unique<testing::FakeTimer>(), TRgb{1, 2, 3});
    screen_.Controller = controller_.get();
    controller_->ClockMs = [this] { return nowMs_; };
    controller_->Startup();
    settings_.LoadSettings();
  }

  // Capture ticks, each `periodMs` after the one before.
  void Ticks(int count, int periodMs = 150) {
    for (int i = 0; i < count; ++i) {
      nowMs_ += periodMs;
      captureTimer_->Fire();
    }
  }
  // Record, `ticks` capture ticks, Record a period after the last, and the save to its end.
  void Record(int ticks) {
    controller_->RecordClicked();
    Ticks(ticks);
    nowMs_ += 150;
    controller_->RecordClicked();
    RunEventLoop();
  }
  // What the window's event loop does until the session is saving no more.
  void RunEventLoop() {
    view_.RunLater([this] { return controller_->Saving(); });
  }
  // Records `ticks` frames and stops, holding the save at its first report.
  void RecordAndHoldTheSave(int ticks) {
    view_.HoldSave(true);
    controller_->RecordClicked();
    Ticks(ticks);
    nowMs_ += 150;
    controller_->RecordClicked();
    view_.WaitForTask();
  }
  void ReleaseTheSave() {
    view_.HoldSave(false);
    RunEventLoop();
  }
  size_t Spools() const { return FindSpools(folder_.Path().string()).size(); }
  size_t Gifs() const {
    size_t gifs = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder_.Path()))
      gifs += entry.path().extension() == ".gif";
    return gifs;
  }
  std::string GifFile() const { return SharedValue(kGifFileValue).AsText(); }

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
  EXPECT_EQ(controller_->Mode(), 1);
  EXPECT_EQ(SharedValue(kModeValue).AsInt(), 1);
  EXPECT_TRUE(viewfinder_.Entered);
  EXPECT_EQ(view_.Look, TWindowLook::Idle);
  EXPECT_FALSE(view_.PlayerControls);
  EXPECT_EQ(fs::file_size(folder_ / "Setings.ini"), 85u);
  EXPECT_FALSE(captureTimer_->Enabled());

  controller_->ModeClicked();
  EXPECT_EQ(SharedValue(kModeValue).AsInt(), 0);
  EXPECT_FALSE(viewfinder_.Entered);
  EXPECT_FALSE(controller_->ViewfinderActive());
  EXPECT_EQ(view_.Look, TWindowLook::Player);
  EXPECT_FALSE(view_.PlayerControls);  // nothing recorded yet
  EXPECT_TRUE(view_.Banner);
  controller_->RecordClicked();  // nothing in player mode
  EXPECT_FALSE(controller_->Recording());
  controller_->SnapshotClicked();
  EXPECT_EQ(screen_.Snapshots, 0);

  controller_->ModeClicked();
  EXPECT_TRUE(viewfinder_.Entered);
  controller_->SnapshotClicked();
  EXPECT_EQ(screen_.Snapshots, 1);
}

// The settings window changes the value while the program runs: each recording takes it anew.
TEST_F(ToolbarControllerTest, CapturePeriodIsTheTimerSettingAtEachStartWithAFloor) {
  for (const auto& [typed, period] : {std::pair{40, 40}, {0, 10}, {-5, 10}, {3, 10}, {150, 150}}) {
    settings_.SetValue(TSetting::Timer, typed);
    controller_->RecordClicked();
    EXPECT_EQ(captureTimer_->Interval(), period) << typed;
    controller_->RecordClicked();
  }
}

TEST_F(ToolbarControllerTest, RecordingLocksTheSizeCapturesAtEachTickAndEndsInThePlayer) {
  controller_->RecordClicked();
  EXPECT_TRUE(controller_->Recording());
  EXPECT_TRUE(viewfinder_.Locked);
  EXPECT_TRUE(view_.RecordButtonStops);
  EXPECT_EQ(view_.Look, TWindowLook::Recording);
  EXPECT_TRUE(captureTimer_->Enabled());
  Ticks(3);
  EXPECT_EQ(view_.Count, "Count - 2");  // the third waits for the next to know its delay
  EXPECT_TRUE(view_.CountVisible);
  nowMs_ += 150;
  controller_->RecordClicked();
  RunEventLoop();

  EXPECT_FALSE(controller_->Recording());
  EXPECT_FALSE(viewfinder_.Locked);
  EXPECT_FALSE(view_.RecordButtonStops);
  EXPECT_FALSE(captureTimer_->Enabled());
  EXPECT_FALSE(view_.CountVisible);
  EXPECT_FALSE(view_.ProgressVisible);
  ASSERT_TRUE(fs::exists(controller_->LastOutputName()));
  EXPECT_EQ(GifFile(), controller_->LastOutputName());
  EXPECT_EQ(ReadWithGiflib(GifFile()).Frames.size(), 3u);
  // The player holds the new recording, paused on its first frame, with every control.
  EXPECT_EQ(controller_->Mode(), 0);
  EXPECT_EQ(view_.Look, TWindowLook::Player);
  EXPECT_EQ(controller_->Player().FrameCount(), 3);
  EXPECT_EQ(controller_->Player().CurrentIndex(), 0);
  EXPECT_FALSE(controller_->Player().Playing());
  EXPECT_TRUE(view_.PlayerControls);
  EXPECT_FALSE(view_.Banner);

  // Back in the viewfinder and out again: the recording still gives the player controls.
  controller_->ModeClicked();
  EXPECT_FALSE(view_.PlayerControls);
  controller_->ModeClicked();
  EXPECT_TRUE(view_.PlayerControls);
}

TEST_F(ToolbarControllerTest, NothingRecordedOrAFailedSaveStaysInRecordMode) {
  Record(0);
  EXPECT_EQ(controller_->Mode(), 1);
  EXPECT_TRUE(view_.Failures.empty());
  EXPECT_EQ(view_.Look, TWindowLook::Idle);

  // A folder that is gone: the save fails, the user is told, record mode stays.
  viewfinder_.Names = 100;
  viewfinder_.Folder = (folder_ / "gone").string();
  Record(2);
  ASSERT_EQ(view_.Failures.size(), 1u);
  EXPECT_EQ(view_.Failures[0], (folder_ / "gone" / "rec101.gif").string());
  EXPECT_EQ(controller_->Mode(), 1);
  EXPECT_TRUE(viewfinder_.Entered);
}

// While the writer's thread saves, the session answers every command at once, and takes none but
// Cancel: the save ends in the player on the new recording.
TEST_F(ToolbarControllerTest, CommandsDuringTheSaveAreRefusedAndItEndsInThePlayer) {
  const std::string other = (folder_ / "other.gif").string();
  testing::WriteSolidFramesGif(other, {{255, 0, 0}, {0, 0, 255}}, 8, 8, 100);
  struct Case {
    const char* Name;
    std::function<void()> DuringSave;
  };
  const Case cases[] = {
      {"Record", [this] { controller_->RecordClicked(); }},
      {"start/stop", [this] { controller_->StartStopPressed(); }},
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
      {"Play", [this] { controller_->PlayClicked(); }},
      {"a hole placed",
       [this] {
         controller_->PlaceHole({0, 0, 64, 48});
       }},
      {"Discard", [this] { controller_->DiscardPressed(); }},
  };
  for (const Case& c : cases) {
    if (controller_->Mode() == 0) controller_->ModeClicked();
    RecordAndHoldTheSave(3);
    const std::string saving = GifFile();
    ASSERT_EQ(controller_->State(), TSessionState::Saving) << c.Name;
    EXPECT_TRUE(view_.ProgressVisible) << c.Name;
    c.DuringSave();
    EXPECT_EQ(controller_->State(), TSessionState::Saving) << c.Name;
    EXPECT_EQ(controller_->Mode(), 1) << c.Name;
    EXPECT_TRUE(view_.Placed.empty()) << c.Name;
    ReleaseTheSave();
    EXPECT_FALSE(controller_->Recording()) << c.Name;
    EXPECT_FALSE(view_.ProgressVisible) << c.Name;
    EXPECT_EQ(controller_->Mode(), 0) << c.Name;
    EXPECT_TRUE(view_.PlayerControls) << c.Name;
    EXPECT_EQ(GifFile(), saving) << c.Name;
    EXPECT_EQ(controller_->Player().FrameCount(), 3) << c.Name;
  }
}

// A Cancel stops the writer: no file, the spool stays, and the next start offers it again.
TEST_F(ToolbarControllerTest, ACancelledSaveLeavesNoFileAndKeepsTheSpool) {
  RecordAndHoldTheSave(3);
  ASSERT_TRUE(controller_->Accepts(TCommand::CancelSave));
  controller_->CancelSaveClicked();
  ReleaseTheSave();
  EXPECT_EQ(Gifs(), 0u);
  EXPECT_EQ(Spools(), 1u);
  EXPECT_TRUE(view_.Failures.empty());
  EXPECT_FALSE(view_.ProgressVisible);
  EXPECT_FALSE(view_.CountVisible);
  EXPECT_EQ(controller_->State(), TSessionState::Idle);
  EXPECT_EQ(view_.Look, TWindowLook::Idle);
  EXPECT_FALSE(controller_->Accepts(TCommand::CancelSave));

  size_t offered = 0;
  controller_->SaveLeftOverRecordings([&](const TLeftOverRecording& found) {
    offered = found.FrameCount;
    return true;
  });
  RunEventLoop();
  EXPECT_EQ(offered, 3u);
  EXPECT_EQ(Spools(), 0u);
  EXPECT_EQ(ReadWithGiflib(GifFile()).Frames.size(), 3u);
}

// The Discard shortcut, or Escape answered yes, ends the recording in any of its states and
// saves nothing; Escape answered no, or with no recording, changes nothing.
TEST_F(ToolbarControllerTest, ADiscardedRecordingLeavesNoFileAndNoSpool) {
  struct Case {
    const char* Name;
    bool Countdown, Paused, Escape, Answer;
    bool Discarded;
  };
  const Case cases[] = {
      {"shortcut", false, false, false, false, true},
      {"shortcut while paused", false, true, false, false, true},
      {"shortcut in the countdown", true, false, false, false, true},
      {"Escape, yes", false, false, true, true, true},
      {"Escape, no", false, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    controller_->SetCountdown(c.Countdown);
    controller_->RecordClicked();
    Ticks(c.Countdown ? 1 : 3, c.Countdown ? 1000 : 150);
    if (c.Paused) controller_->PauseRecordingClicked();
    ASSERT_EQ(Spools(), c.Countdown ? 0u : 1u);
    view_.DiscardAnswer = c.Answer;
    if (c.Escape)
      controller_->EscapePressed();
    else
      controller_->DiscardPressed();
    EXPECT_EQ(controller_->Recording(), !c.Discarded);
    if (!c.Discarded) {
      Ticks(1);
      nowMs_ += 150;
      controller_->RecordClicked();
      RunEventLoop();
      EXPECT_EQ(ReadWithGiflib(GifFile()).Frames.size(), 4u);
      for (const auto& entry : fs::directory_iterator(folder_.Path()))
        if (entry.path().extension() == ".gif") fs::remove(entry.path());
      controller_->ModeClicked();
      continue;
    }
    EXPECT_FALSE(controller_->Saving());
    EXPECT_EQ(Spools(), 0u);
    EXPECT_EQ(Gifs(), 0u);
    EXPECT_EQ(controller_->State(), TSessionState::Idle);
    EXPECT_EQ(view_.Look, TWindowLook::Idle);
    EXPECT_FALSE(view_.RecordButtonStops);
    EXPECT_FALSE(view_.PausedShown);
    EXPECT_FALSE(view_.CountVisible);
    EXPECT_FALSE(viewfinder_.Locked);
    EXPECT_FALSE(captureTimer_->Enabled());
    EXPECT_EQ(captureTimer_->Interval(), 150);
    // The next recording starts afresh.
    controller_->SetCountdown(false);
    Record(2);
    EXPECT_EQ(ReadWithGiflib(GifFile()).Frames.size(), 2u);
    fs::remove(GifFile());
    controller_->ModeClicked();
  }
  // No recording: nothing is asked and nothing happens.
  const int asked = view_.DiscardQuestions;
  controller_->EscapePressed();
  controller_->DiscardPressed();
  EXPECT_EQ(view_.DiscardQuestions, asked);
  EXPECT_EQ(controller_->State(), TSessionState::Idle);
}

// Another program's file that takes the recording's name while it is saved stays; the recording
// takes the next free name, which becomes the current GIF that the player shows.
TEST_F(ToolbarControllerTest, ANameTakenDuringTheSaveGivesTheNextFreeOneToShow) {
  RecordAndHoldTheSave(3);
  const std::string taken = GifFile();
  std::ofstream(taken) << "theirs";
  ReleaseTheSave();
  const std::string saved = (folder_ / "rec1 (2).gif").string();
  EXPECT_EQ(taken, (folder_ / "rec1.gif").string());
  EXPECT_EQ(GifFile(), saved);
  EXPECT_EQ(controller_->LastOutputName(), saved);
  EXPECT_EQ(controller_->Player().FrameCount(), 3);
  EXPECT_EQ(ReadWithGiflib(saved).Frames.size(), 3u);
  std::string theirs;
  std::getline(std::ifstream(taken), theirs);
  EXPECT_EQ(theirs, "theirs");
}

// The start/stop shortcut is the Record button in the viewfinder, and Mode then Record in the
// player.
TEST_F(ToolbarControllerTest, StartStopShortcutRecordsFromThePlayerToo) {
  controller_->StartStopPressed();
  EXPECT_TRUE(controller_->Recording());
  Ticks(2);
  nowMs_ += 150;
  controller_->StartStopPressed();
  EXPECT_FALSE(controller_->Recording());
  RunEventLoop();
  ASSERT_EQ(controller_->Mode(), 0);

  controller_->RecordClicked();  // the button stays inert in the player
  EXPECT_FALSE(controller_->Recording());
  controller_->StartStopPressed();
  EXPECT_EQ(controller_->Mode(), 1);
  EXPECT_TRUE(viewfinder_.Entered);
  EXPECT_TRUE(controller_->Recording());
  EXPECT_TRUE(viewfinder_.Locked);
  EXPECT_TRUE(captureTimer_->Enabled());

  // A recording that the Mode button took into the player: back to the viewfinder, and stopped.
  controller_->ModeClicked();
  Ticks(3);
  nowMs_ += 150;
  controller_->StartStopPressed();
  EXPECT_FALSE(controller_->Recording());
  RunEventLoop();
  EXPECT_EQ(ReadWithGiflib(GifFile()).Frames.size(), 3u);
  EXPECT_EQ(controller_->Mode(), 0);
}

// A recording a crash left is saved as a stopped one is: with the progress bar, the window
// answering meanwhile (where Record does nothing), then played.
TEST_F(ToolbarControllerTest, ALeftOverRecordingIsSavedWithProgressAndPlayed) {
  {
    TRecorder crashed;  // destroyed without a stop: the spool stays, as after a crash
    for (int i = 0; i < 3; ++i) {
      TBitmap frame(24, 16, TPixelFormat::Pf8);
      frame.SetPalette({HalftonePalette().begin(), HalftonePalette().end()});
      for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x) frame.Row(y)[x] = uint8_t(20 + i + (y > 5));
      crashed.AddCapturedFrame(frame, 10);
    }
  }
  ASSERT_EQ(FindSpools(folder_.Path().string()).size(), 1u);
  view_.HoldSave(true);
  size_t offered = 0;
  controller_->SaveLeftOverRecordings([&](const TLeftOverRecording& found) {
    offered = found.FrameCount;
    return true;
  });
  EXPECT_EQ(offered, 3u);
  view_.WaitForTask();
  EXPECT_TRUE(view_.ProgressVisible);
  controller_->RecordClicked();
  controller_->StartStopPressed();
  ReleaseTheSave();
  EXPECT_FALSE(controller_->Recording());
  EXPECT_FALSE(view_.ProgressVisible);
  EXPECT_TRUE(FindSpools(folder_.Path().string()).empty());
  EXPECT_EQ(ReadWithGiflib(GifFile()).Frames.size(), 3u);
  EXPECT_EQ(controller_->Mode(), 0);
  EXPECT_EQ(controller_->Player().FrameCount(), 3);
  EXPECT_TRUE(view_.PlayerControls);
  // It is the last recording now: the player keeps its controls after a visit to the viewfinder.
  controller_->ModeClicked();
  controller_->ModeClicked();
  EXPECT_TRUE(view_.PlayerControls);
}

TEST_F(ToolbarControllerTest, PlayRemembersThePausedFrameUntilStop) {
  const std::string path = (folder_ / "ten.gif").string();
  std::vector<TRgb> colors;
  for (int i = 0; i < 10; ++i) colors.push_back({uint8_t(20 * i), 0, 0});
  testing::WriteSolidFramesGif(path, colors, 8, 8, 100);
  SharedValue(kGifFileValue).Set(path);
  controller_->ModeClicked();

  controller_->PlayClicked();
  EXPECT_TRUE(controller_->Player().Playing());
  EXPECT_EQ(view_.PositionMaximum, 10);
  controller_->PositionMoved(7);
  controller_->PlayClicked();
  controller_->PauseClicked();
  EXPECT_EQ(controller_->PlayMemory(), 7);
  controller_->PlayClicked();
  EXPECT_EQ(controller_->Player().CurrentIndex(), 7);
  EXPECT_EQ(view_.Position, 7);

  controller_->StopClicked();
  EXPECT_EQ(controller_->PlayMemory(), 0);
  EXPECT_EQ(view_.Position, 0);
  EXPECT_FALSE(controller_->Player().Playing());
  controller_->PlayClicked();
  EXPECT_EQ(controller_->Player().CurrentIndex(), 0);

  // Entering the viewfinder stops the player on frame 0.
  controller_->ModeClicked();
  EXPECT_FALSE(controller_->Player().Playing());
  EXPECT_EQ(view_.Position, 0);
}

TEST_F(ToolbarControllerTest, ATickDueDuringATickRunsAfterItNeverInsideIt) {
  controller_->RecordClicked();
  int depth = 0, deepest = 0, nested = 0;
  screen_.DuringCapture = [&] {
    deepest = std::max(deepest, ++depth);
    if (nested++ < 2) captureTimer_->Fire();  // the timer comes due again mid-capture
    --depth;
  };
  Ticks(1);
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(screen_.Captures, 3);

  // Once stopped, a pending tick does not capture again.
  nested = 0;
  screen_.DuringCapture = [&] {
    if (nested++ == 0) {
      captureTimer_->Fire();
      captureTimer_->SetEnabled(false);
    }
  };
  Ticks(1);
  EXPECT_EQ(screen_.Captures, 4);
}

// Late ticks, a tick caught up at once, a slow stop: every frame lasts until the next one, and the
// delays add up to the time recorded.
TEST_F(ToolbarControllerTest, DelaysAreTheTimeUntilTheNextFrameAndAddUpUnderALateTimer) {
  const int64_t start = nowMs_;
  controller_->RecordClicked();
  for (int gapMs : {150, 154, 149, 390, 2, 151, 143, 37}) Ticks(1, gapMs);
  nowMs_ += 96;
  controller_->RecordClicked();
  RunEventLoop();
  const auto gif = ReadWithGiflib(GifFile());
  // The first frame shows from the start; the capture 2 ms after a late one replaced it.
  EXPECT_EQ(gif.Delays, (std::vector<int>{30, 15, 39, 16, 14, 4, 9}));
  int total = 0;
  for (int delay : gif.Delays) total += delay;
  EXPECT_NEAR(total * 10, nowMs_ - start, 5);
}

TEST_F(ToolbarControllerTest, PausedTimeIsNotRecorded) {
  const int64_t start = nowMs_;
  controller_->RecordClicked();
  Ticks(4);
  nowMs_ += 70;
  controller_->PauseRecordingClicked();
  EXPECT_TRUE(controller_->RecordingPaused());
  EXPECT_TRUE(controller_->Recording());
  EXPECT_FALSE(captureTimer_->Enabled());
  EXPECT_EQ(view_.Look, TWindowLook::Paused);
  EXPECT_TRUE(view_.PausedShown);
  EXPECT_TRUE(viewfinder_.Locked);
  nowMs_ += 2000;
  screen_.CaptureFrame(false);  // a tick already on its way when the pause came
  controller_->PauseRecordingClicked();
  EXPECT_FALSE(controller_->RecordingPaused());
  EXPECT_EQ(view_.Look, TWindowLook::Recording);
  EXPECT_TRUE(captureTimer_->Enabled());
  Ticks(3);
  nowMs_ += 40;
  // A pause, then the stop while paused: the time after the pause is not recorded either.
  controller_->PauseRecordingClicked();
  nowMs_ += 5000;
  controller_->RecordClicked();
  RunEventLoop();
  EXPECT_FALSE(controller_->RecordingPaused());
  EXPECT_FALSE(view_.PausedShown);

  const auto gif = ReadWithGiflib(GifFile());
  ASSERT_EQ(gif.Frames.size(), 7u);
  // The frame before the pause keeps its own time: 70 ms before the pause, 150 after it.
  EXPECT_EQ(gif.Delays[3], 22);
  int total = 0;
  for (int delay : gif.Delays) total += delay;
  EXPECT_EQ(total * 10, nowMs_ - start - 2000 - 5000);

  // Nothing to pause without a recording.
  controller_->PauseRecordingClicked();
  EXPECT_FALSE(controller_->RecordingPaused());
}

TEST_F(ToolbarControllerTest, CountdownCountsThreeSecondsBeforeTheFirstFrame) {
  controller_->SetCountdown(true);
  controller_->RecordClicked();
  EXPECT_EQ(controller_->CountdownLeft(), 3);
  EXPECT_EQ(captureTimer_->Interval(), 1000);
  controller_->PauseRecordingClicked();  // nothing to pause yet
  EXPECT_FALSE(controller_->RecordingPaused());
  Ticks(3, 1000);
  EXPECT_EQ(view_.Countdown, (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(screen_.Captures, 0);
  EXPECT_EQ(captureTimer_->Interval(), 150);
  const int64_t start = nowMs_;
  Ticks(2);
  nowMs_ += 150;
  controller_->RecordClicked();
  RunEventLoop();
  const auto gif = ReadWithGiflib(GifFile());
  EXPECT_EQ(gif.Delays, (std::vector<int>{30, 15}));
  EXPECT_EQ(nowMs_ - start, 450);

  // Stopped during the countdown: nothing is written, the period is back.
  controller_->ModeClicked();
  controller_->RecordClicked();
  Ticks(1, 1000);
  controller_->RecordClicked();
  EXPECT_EQ(view_.Countdown.back(), 0);
  EXPECT_EQ(controller_->Mode(), 1);
  EXPECT_EQ(captureTimer_->Interval(), 150);
  EXPECT_FALSE(captureTimer_->Enabled());
}

TEST_F(ToolbarControllerTest, FitToAWindowPlacesTheHoleOverItsClientAreaOnTheScreen) {
  const TDeviceRect screen{0, 0, 1280, 800};
  struct Case {
    const char* Name;
    TDeviceRect Frame;
    TFrameExtents Extents;
    std::optional<TDeviceRect> Hole;
  };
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
    view_.Placed.clear();
    controller_->FitToWindow(c.Frame, c.Extents, screen);
    if (c.Hole) {
      ASSERT_EQ(view_.Placed.size(), 1u) << c.Name;
      EXPECT_EQ(view_.Placed[0], *c.Hole) << c.Name;
    } else {
      EXPECT_TRUE(view_.Placed.empty()) << c.Name;
    }
  }

  // From the player it returns to the viewfinder first; a running recording keeps its place.
  controller_->ModeClicked();
  view_.Placed.clear();
  controller_->PlaceHole({0, 0, 640, 480});
  EXPECT_EQ(controller_->Mode(), 1);
  EXPECT_EQ(view_.Placed.size(), 1u);
  controller_->RecordClicked();
  controller_->PlaceHole({0, 0, 800, 600});
  EXPECT_EQ(view_.Placed.size(), 1u);
}

TEST_F(ToolbarControllerTest, AFrameStoreFaultStopsTheRecordingFromTheEventLoop) {
  controller_->Recorder().SpoolFolder = (folder_ / "missing" / "folder").string();
  controller_->RecordClicked();
  Ticks(2);
  EXPECT_TRUE(controller_->Recording()) << "stopped inside the tick";
  ASSERT_EQ(view_.TasksWaiting(), 1u);
  RunEventLoop();
  EXPECT_FALSE(controller_->Recording());
  EXPECT_EQ(view_.Stops.size(), 1u);
  EXPECT_FALSE(captureTimer_->Enabled());
}

// A capture that cannot get its memory stops the recording as a full disk does; the frames taken
// before it are saved.
TEST_F(ToolbarControllerTest, ACaptureWithoutMemoryStopsTheRecordingAndSavesTheFramesBefore) {
  controller_->RecordClicked();
  Ticks(3);
  screen_.DuringCapture = [] { throw std::bad_alloc(); };
  Ticks(1);
  screen_.DuringCapture = nullptr;
  RunEventLoop();
  EXPECT_FALSE(controller_->Recording());
  EXPECT_EQ(view_.Stops, std::vector<std::string>{kNoMemoryToRecord});
  EXPECT_TRUE(view_.Failures.empty());
  // The frame held for its delay when the capture failed is not added after the stop.
  EXPECT_EQ(ReadWithGiflib(GifFile()).Frames.size(), 2u);
}

// A screen-cast portal's session (the desktop's sharing indicator) lasts from Record to the
// end of the capture, and from a snapshot's click to its copy; nothing else runs while the
// portal may be asking the user.
TEST_F(ToolbarControllerTest, TheScreenIsHeldOnlyWhileCapturing) {
  screen_.DuringAcquire = [&] {
    controller_->RecordClicked();
    controller_->ModeClicked();
    controller_->SnapshotClicked();
  };
  EXPECT_FALSE(screen_.Held);
  controller_->RecordClicked();
  EXPECT_EQ(screen_.Acquired, 1) << "commands ran while the screen was made ready";
  EXPECT_TRUE(screen_.Held);
  EXPECT_TRUE(controller_->Recording());
  Ticks(3);
  nowMs_ += 150;
  controller_->RecordClicked();
  EXPECT_FALSE(screen_.Held) << "held through the save";
  RunEventLoop();
  EXPECT_EQ(Gifs(), 1u);

  controller_->ModeClicked();
  screen_.DuringAcquire = nullptr;
  controller_->SnapshotClicked();
  EXPECT_EQ(screen_.Snapshots, 1);
  EXPECT_FALSE(screen_.Held);

  // Refused (the user cancelled the portal's dialog): no recording, and the user is told.
  screen_.Refusal = "Quillon cannot see the screen: screen sharing was cancelled.";
  controller_->RecordClicked();
  EXPECT_FALSE(controller_->Recording());
  EXPECT_FALSE(captureTimer_->Enabled());
  EXPECT_FALSE(screen_.Held);
  EXPECT_EQ(view_.NotStarted, std::vector<std::string>{screen_.Refusal});
  controller_->SnapshotClicked();
  EXPECT_EQ(screen_.Snapshots, 1);
  EXPECT_EQ(view_.NotStarted.size(), 2u);
}

// With an Output section the save says what it did to the file, and so whether it is over.
TEST_F(ToolbarControllerTest, TheSaveSaysWhatItsOutputStepsDid) {
  std::ofstream(folder_ / "Setings.ini", std::ios::app) << "[Output]\nFps=2\n";
  Record(6);
  ASSERT_EQ(Gifs(), 1u);
  ASSERT_EQ(view_.Summaries.size(), 1u);
  EXPECT_NE(view_.Summaries[0].find("2 fps"), std::string::npos) << view_.Summaries[0];
  EXPECT_EQ(view_.Summaries[0].find("(over)"), std::string::npos);
}

TEST_F(ToolbarControllerTest, ALostScreenEndsTheRecordingSavesWhatWasKeptAndSaysWhy) {
  controller_->RecordClicked();
  Ticks(3);
  screen_.Lost = "the sharing ended";
  Ticks(1);
  EXPECT_FALSE(captureTimer_->Enabled()) << "capturing on from a lost screen";
  EXPECT_TRUE(controller_->Recording()) << "stopped inside the tick";
  RunEventLoop();
  EXPECT_FALSE(controller_->Recording());
  EXPECT_EQ(view_.Stops, std::vector<std::string>{"the sharing ended"});
  ASSERT_TRUE(fs::exists(controller_->LastOutputName()));
  // The frame of the tick that met the loss has no time left at the stop.
  EXPECT_EQ(ReadWithGiflib(GifFile()).Frames.size(), 3u);
  // Outside a recording a lost screen stops nothing.
  view_.Stops.clear();
  controller_->ModeClicked();
  EXPECT_TRUE(view_.Stops.empty());
}

}  // namespace
}  // namespace quillon::testing
