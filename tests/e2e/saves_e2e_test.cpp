// Several programs saving into one program folder, driven as people would under Xvfb and
// openbox: two instances that stop in the same minute keep both recordings, and an instance that
// starts while another program saves into Gifs/ leaves that save alone. A save is held for a
// while just before it gives its file a name, as a slow save on a busy machine would be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "screen_painter.h"
#include "session/toolbar_geometry.h"
#include "shared/temporary_name.h"
#include "support/desktop_driver.h"
#include "support/giflib_frames.h"
#include "support/test_folder.h"

extern char** environ;

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kEdge = kViewfinderBorder, kToolbar = kToolbarHeight;

// The Record button of a viewfinder whose client area is `window`.
void ClickRecord(const WindowPlace& window) {
  Click(window.X + kEdge + kRecordButtonLeft + kButtonSide / 2,
        window.Y + window.Height - kEdge - kToolbar / 2);
}

bool Overlap(const WindowPlace& a, const WindowPlace& b) {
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

class SavesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    ASSERT_NE(Shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id"), std::string::npos)
        << "no window manager is running";
    fs::copy_file(fs::path(QUILLON_BUILD_DIR) / "quillon", folder_ / "quillon");
    // A capture every 50 ms, so a save takes a moment; no global shortcuts, which only one
    // instance could have.
    std::ofstream(folder_ / "Setings.ini")
        << "[Optimization]\r\nCrop=1\r\nMerge=1\r\nCleanup=1\r\nColorMap=1\r\n"
           "ColorReduction=2\r\nTimer=50\r\n[Controls]\r\nStartStop=\r\nPauseResume=\r\n";
    fs::create_directories(gifs_);
    painter_ = std::make_unique<TScreenPainter>();
    ASSERT_TRUE(painter_->Started());
  }
  void TearDown() override {
    for (pid_t pid : pids_) {
      kill(pid, SIGKILL);
      kill(pid, SIGCONT);
      waitpid(pid, nullptr, 0);
    }
  }

  // Starts `argv` with standard input from `input` (unless -1); its process, ended with the test.
  pid_t Spawn(std::vector<std::string> argv, int input = -1) {
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    pid_t pid = 0;
    const int failed =
        posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(failed, 0) << argv[0];
    if (failed == 0) pids_.push_back(pid);
    return failed == 0 ? pid : -1;
  }
  pid_t StartQuillon() { return Spawn({(folder_ / "quillon").string()}); }

  // The window of the program `pid` once the window manager has placed it.
  std::optional<WindowPlace> WaitForWindow(pid_t pid) {
    if (!WaitFor([&] { return FindWindowOf(pid).has_value(); }, 20s)) return std::nullopt;
    std::this_thread::sleep_for(1s);
    return FindWindowOf(pid);
  }

  // Drags the viewfinder of the program `pid` by its toolbar, as a hand does, until its client
  // area's top left corner is at (x, y).
  void DragTo(pid_t pid, WindowPlace& window, int x, int y) {
    const int fromX = window.X + 300, fromY = window.Y + window.Height - kEdge - kToolbar / 2;
    const int toX = fromX + x - window.X, toY = fromY + y - window.Y;
    const auto at = [](int px, int py) { return std::to_string(px) + " " + std::to_string(py); };
    Shell("xdotool mousemove " + at(fromX, fromY) + " mousedown 1 sleep 0.3 mousemove " +
          at((fromX + toX) / 2, (fromY + toY) / 2) + " sleep 0.3 mousemove " + at(toX, toY) +
          " sleep 0.3 mouseup 1");
    std::optional<WindowPlace> moved;
    ASSERT_TRUE(WaitFor(
        [&] {
          moved = FindWindowOf(pid);
          return moved && moved->X == x && moved->Y == y;
        },
        10s))
        << "the window did not follow the drag: " << (moved ? moved->X : -1) << ","
        << (moved ? moved->Y : -1);
    window = *moved;
  }

  // The exit status of `pid` once it ends; -1 when it has not ended within a minute.
  int WaitForExit(pid_t pid) {
    int status = 0;
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60s)) return -1;
    std::erase(pids_, pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

  TestFolder folder_{"quillon_saves"};
  const fs::path gifs_ = folder_ / "Gifs";
  std::unique_ptr<TScreenPainter> painter_;
  std::vector<pid_t> pids_;
};

TEST_F(SavesTest, TwoInstancesStoppingInTheSameMinuteKeepBothRecordings) {
  const pid_t first = StartQuillon();
  std::optional<WindowPlace> a = WaitForWindow(first);
  const pid_t second = StartQuillon();
  std::optional<WindowPlace> b = WaitForWindow(second);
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
    EXPECT_EQ(animation.Width, a->Width - 4 * kEdge) << gif;
    EXPECT_EQ(animation.Height, a->Height - 4 * kEdge - kToolbar) << gif;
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
  const pid_t encode =
      Spawn({QUILLON_GIF, "encode", "--raw", std::to_string(kWidth) + "x" + std::to_string(kHeight),
             "-o", output.string(), "-"},
            input[0]);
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
  TSaveHold hold(encode);
  if (!hold.Attached()) GTEST_SKIP() << "this machine does not allow tracing a program";
  close(input[1]);
  ASSERT_TRUE(hold.HoldAtPublish([&] { return !Gifs(true).empty(); }))
      << "the encode's save could not be held";

  // A start clears what writes cut short left in Gifs/, before its window shows.
  ASSERT_TRUE(WaitForWindow(StartQuillon())) << "no Quillon window";
  hold.Release();
  EXPECT_EQ(WaitForExit(encode), 0);
  const GiflibAnimation gif = ReadWithGiflib(output.string());
  EXPECT_EQ(gif.Frames.size(), size_t(kFrames));
  EXPECT_EQ(Gifs(true), std::vector<std::string>{});
}

}  // namespace
}  // namespace quillon::testing
