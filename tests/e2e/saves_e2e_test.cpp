// Several programs saving into one program folder, driven as people would under Xvfb and
// openbox: two instances that stop in the same minute keep both recordings, and an instance that
// starts while another program saves into Gifs/ leaves that save alone. A save is held for a
// while just before it gives its file a name, as a slow save on a busy machine would be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shared/temporary_name.h"
#include "support/desktop_test.h"
#include "support/giflib_frames.h"
#include "support/main_window.h"
#include "support/screen_painter.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool Overlap(const TWindowPlace& a, const TWindowPlace& b) {
  return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

// Holds a program just before the thread that saves gives a finished file in Gifs/ its name, as
// a slow save would keep it there: the program's main thread is traced, and with it every thread
// it starts (the save runs on one of them), and the one that renames is stopped there.
class TSaveHold {
 public:
  explicit TSaveHold(pid_t pid) {
    int status = 0;
    attached_ =
        ptrace(PTRACE_SEIZE, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE) == 0 &&
        ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) == 0 &&
        waitpid(pid, &status, __WALL) == pid;
    if (attached_) threads_.push_back(pid);
  }
  ~TSaveHold() { Release(); }
  // False where tracing is not allowed (a sandbox's seccomp or ptrace policy).
  bool Attached() const { return attached_; }
  TSaveHold(const TSaveHold&) = delete;
  TSaveHold& operator=(const TSaveHold&) = delete;

  // Lets the program run until a thread is about to rename (or link) while `writing` holds, and
  // keeps that thread there; false when it gets there not within a minute.
  bool HoldAtPublish(const std::function<bool()>& writing) {
    if (!attached_) return false;
    const auto end = std::chrono::steady_clock::now() + 60s;
    ptrace(PTRACE_SYSCALL, threads_[0], nullptr, 0);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      const pid_t tid = waitpid(-1, &status, __WALL | WNOHANG);
      if (tid < 0) return false;
      if (tid == 0) {
        std::this_thread::sleep_for(1ms);
        continue;
      }
      if (!WIFSTOPPED(status)) {
        std::erase(threads_, tid);
        continue;
      }
      if (std::find(threads_.begin(), threads_.end(), tid) == threads_.end())
        threads_.push_back(tid);  // a thread the program started
      int signal = 0;
      if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
        __ptrace_syscall_info info{};
        ptrace(PTRACE_GET_SYSCALL_INFO, tid, sizeof info, &info);
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY && IsPublish(info.entry.nr) && writing())
          return true;
      } else if (status >> 16 == 0) {
        signal = WSTOPSIG(status);  // a signal for the program, handed on
      }
      ptrace(PTRACE_SYSCALL, tid, nullptr, signal);
    }
    return false;
  }

  // Lets every thread go: each is stopped first, as only a stopped thread can be let go.
  void Release() {
    if (!attached_) return;
    attached_ = false;
    for (const pid_t tid : threads_) ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr);
    for (const pid_t tid : threads_) {
      if (ptrace(PTRACE_DETACH, tid, nullptr, nullptr) == 0) continue;
      int status = 0;
      if (waitpid(tid, &status, __WALL) == tid && WIFSTOPPED(status))
        ptrace(PTRACE_DETACH, tid, nullptr, nullptr);
    }
  }

 private:
  static bool IsPublish(uint64_t call) {
#ifdef SYS_rename
    if (call == SYS_rename) return true;
#endif
    return call == SYS_renameat || call == SYS_renameat2 || call == SYS_linkat;
  }

  std::vector<pid_t> threads_;
  bool attached_ = false;
};

class SavesTest : public TDesktopTest {
 protected:
  SavesTest() : TDesktopTest(true) {}
  void SetUp() override {
    TDesktopTest::SetUp();
    // A capture every 50 ms, so a save takes a moment; no global shortcuts, which only one
    // instance could have.
    folder_.WriteSettings({"[Optimization]", "Crop=1", "Merge=1", "Cleanup=1", "ColorMap=1",
                           "ColorReduction=2", "Timer=50", "[Controls]",
                           "StartStop=", "PauseResume="});
    fs::create_directories(gifs_);
    painter_ = std::make_unique<TScreenPainter>();
    ASSERT_TRUE(painter_->Started());
  }

  // The window of the program `pid` once the window manager has placed it.
  std::optional<TWindowPlace> WaitForWindow(pid_t pid) const {
    if (!WaitFor([&] { return desktop_.FindWindowOf(pid).has_value(); }, 20s)) return std::nullopt;
    std::this_thread::sleep_for(1s);
    return desktop_.FindWindowOf(pid);
  }

  // Drags the viewfinder of the program `pid` by its toolbar, as a hand does, until its client
  // area's top left corner is at (x, y).
  void DragTo(pid_t pid, TWindowPlace& window, int x, int y) const {
    ASSERT_TRUE(desktop_.DragWindow(window, ToolbarGrip(window), x - window.X, y - window.Y,
                                    [&] { return desktop_.FindWindowOf(pid); }))
        << "the window did not follow the drag: " << window.X << "," << window.Y;
  }

  // The Record button of a viewfinder whose client area is `window`.
  void ClickRecord(const TWindowPlace& window) const {
    desktop_.Click(ViewfinderButton(window, kRecordButtonLeft));
  }

  // The names in Gifs/: finished GIFs, and files being written.
  std::vector<std::string> Gifs(bool beingWritten = false) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(gifs_)) {
      const std::string name = entry.path().filename().string();
      if (IsTemporaryName(name) == beingWritten) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  const fs::path gifs_ = folder_ / "Gifs";
  std::unique_ptr<TScreenPainter> painter_;
};

TEST_F(SavesTest, TwoInstancesStoppingInTheSameMinuteKeepBothRecordings) {
  const pid_t first = StartQuillon().Pid();
  std::optional<TWindowPlace> a = WaitForWindow(first);
  const pid_t second = StartQuillon().Pid();
  std::optional<TWindowPlace> b = WaitForWindow(second);
  ASSERT_TRUE(a && b) << "no Quillon windows";
  // Both open in the middle of the screen: the user drags them apart by their toolbars, the
  // second, on top, first; the first over the painted block, whose pictures change, so its save
  // takes a moment.
  ASSERT_NO_FATAL_FAILURE(DragTo(second, *b, 640, 420));
  ASSERT_NO_FATAL_FAILURE(DragTo(first, *a, 10, 100));
  ASSERT_FALSE(Overlap(*a, *b));
  // Both stops within one minute, whatever the clock says when the test starts.
  while (QTime::currentTime().second() > 40) std::this_thread::sleep_for(1s);

  ClickRecord(*a);
  ClickRecord(*b);
  std::this_thread::sleep_for(3s);
  TSaveHold hold(first);
  if (!hold.Attached()) GTEST_SKIP() << "this machine does not allow tracing a program";
  ClickRecord(*a);
  // The first instance's GIF is written: it is held before it takes its name.
  ASSERT_TRUE(hold.HoldAtPublish([&] { return !Gifs(true).empty(); }))
      << "the first instance's save could not be held";
  ClickRecord(*b);
  EXPECT_TRUE(WaitFor([&] { return Gifs().size() == 1; }, 30s)) << "the second instance's save";
  hold.Release();

  EXPECT_TRUE(WaitFor([&] { return Gifs().size() == 2 && Gifs(true).empty(); }, 30s))
      << "one recording replaced the other";
  const std::vector<std::string> gifs = Gifs();
  ASSERT_EQ(gifs.size(), 2u);
  // One name for the minute, and the next one (" " sorts before ".").
  EXPECT_EQ(gifs[0], gifs[1].substr(0, gifs[1].size() - 4) + " (2).gif");
  // Each one whole: a picture of the hole, which giflib reads to its end; the first instance's,
  // over the painted block, moves.
  size_t moving = 0;
  for (const std::string& gif : gifs) {
    const GiflibAnimation animation = ReadWithGiflib((gifs_ / gif).string());
    EXPECT_EQ(animation.Width, HoleOf(*a).Width) << gif;
    EXPECT_EQ(animation.Height, HoleOf(*a).Height) << gif;
    EXPECT_GE(animation.Frames.size(), 1u) << gif;
    if (animation.Frames.size() > 1) ++moving;
  }
  EXPECT_EQ(moving, 1u);
}

TEST_F(SavesTest, AnInstanceStartingWhileAnotherProgramSavesLeavesThatSaveAlone) {
  constexpr int kWidth = 640, kHeight = 480, kFrames = 12;
  int input[2];
  ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);  // only the encode's standard input is its end
  const fs::path output = gifs_ / "x.gif";
  TChildProcess& encode =
      Start({QUILLON_GIF, "encode", "--raw", std::to_string(kWidth) + "x" + std::to_string(kHeight),
             "-o", output.string(), "-"},
            {.Input = input[0]});
  close(input[0]);
  // Noise, so the save takes a moment.
  std::vector<char> frame(size_t(kWidth) * kHeight * 3);
  uint32_t seed = 1;
  for (int i = 0; i < kFrames; ++i) {
    for (char& byte : frame) byte = char((seed = seed * 1664525u + 1013904223u) >> 24);
    for (size_t done = 0; done < frame.size();) {
      const ssize_t written = write(input[1], frame.data() + done, frame.size() - done);
      ASSERT_GT(written, 0);
      done += size_t(written);
    }
  }
  TSaveHold hold(encode.Pid());
  if (!hold.Attached()) GTEST_SKIP() << "this machine does not allow tracing a program";
  close(input[1]);
  ASSERT_TRUE(hold.HoldAtPublish([&] { return !Gifs(true).empty(); }))
      << "the encode's save could not be held";

  // A start clears what writes cut short left in Gifs/, before its window shows.
  ASSERT_TRUE(WaitForWindow(StartQuillon().Pid())) << "no Quillon window";
  hold.Release();
  EXPECT_EQ(encode.WaitForExit(1min), 0);
  const GiflibAnimation gif = ReadWithGiflib(output.string());
  EXPECT_EQ(gif.Frames.size(), size_t(kFrames));
  EXPECT_EQ(Gifs(true), std::vector<std::string>{});
}

}  // namespace
}  // namespace quillon::testing
