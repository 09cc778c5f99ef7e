// Several programs saving into one program folder, driven as people would under Xvfb and
// openbox: two instances that stop in the same minute keep both recordings, and an instance that
// starts while another program saves into Gifs/ leaves that save alone. A save is held for a
// while by stopping its process, as a slow save on a busy machine would hold it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "screen_painter.h"
#include "shared/temporary_name.h"
#include "support/desktop_driver.h"
#include "support/giflib_frames.h"
#include "support/test_folder.h"

extern char** environ;

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kEdge = 4, kToolbar = 30;

// The Record button of a viewfinder whose client area is `window`.
void ClickRecord(const WindowPlace& window) {
  Click(window.X + kEdge + 30 + 10, window.Y + window.Height - kEdge - kToolbar / 2);
}

bool Overlap(const WindowPlace& a, const WindowPlace& b) {
  return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

// Tells when a file is created in a folder.
class TFolderWatch {
 public:
  explicit TFolderWatch(const fs::path& folder) : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    inotify_add_watch(fd_, folder.c_str(), IN_CREATE);
  }
  ~TFolderWatch() { close(fd_); }
  TFolderWatch(const TFolderWatch&) = delete;
  TFolderWatch& operator=(const TFolderWatch&) = delete;

  // Waits until a file whose name is a temporary one, of a file being written, is created.
  bool WaitForTemporary(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    alignas(inotify_event) char buffer[4096];
    while (std::chrono::steady_clock::now() < end) {
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      const ssize_t length = read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && IsTemporaryName(event->name)) return true;
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    return false;
  }

 private:
  int fd_;
};

class SavesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    ASSERT_NE(Shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id"), std::string::npos)
        << "no window manager is running";
    fs::copy_file(fs::path(QUILLON_BUILD_DIR) / "quillon", folder_ / "quillon");
    // A capture every 50 ms, so a save takes a moment.
    std::ofstream(folder_ / "Setings.ini")
        << "[Optimization]\r\nCrop=1\r\nMerge=1\r\nCleanup=1\r\nColorMap=1\r\n"
           "ColorReduction=2\r\nTimer=50\r\n";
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
  const std::optional<WindowPlace> a = WaitForWindow(first);
  const pid_t second = StartQuillon();
  const std::optional<WindowPlace> b = WaitForWindow(second);
  ASSERT_TRUE(a && b) << "no Quillon windows";
  ASSERT_FALSE(Overlap(*a, *b)) << "the window manager put the windows over each other";
  // Both stops within one minute, whatever the clock says when the test starts.
  while (QTime::currentTime().second() > 40) std::this_thread::sleep_for(1s);

  ClickRecord(*a);
  ClickRecord(*b);
  std::this_thread::sleep_for(2s);
  TFolderWatch watch(gifs_);
  ClickRecord(*a);
  // The first instance's GIF is being written: it is held there.
  ASSERT_TRUE(watch.WaitForTemporary(20s)) << "the first instance does not save";
  kill(first, SIGSTOP);
  ASSERT_EQ(Gifs(), std::vector<std::string>{}) << "the first save ended before it could be held";
  ClickRecord(*b);
  EXPECT_TRUE(WaitFor([&] { return Gifs().size() == 1; }, 30s)) << "the second instance's save";
  kill(first, SIGCONT);

  EXPECT_TRUE(WaitFor([&] { return Gifs().size() == 2 && Gifs(true).empty(); }, 30s))
      << "one recording replaced the other";
  const std::vector<std::string> gifs = Gifs();
  ASSERT_EQ(gifs.size(), 2u);
  // One name for the minute, and the next one.
  EXPECT_EQ(gifs[1], gifs[0].substr(0, gifs[0].size() - 4) + " (2).gif");
  for (const std::string& gif : gifs) {
    const GiflibAnimation animation = ReadWithGiflib((gifs_ / gif).string());
    EXPECT_GE(animation.Frames.size(), 5u) << gif;
  }
}

TEST_F(SavesTest, AnInstanceStartingWhileAnotherProgramSavesLeavesThatSaveAlone) {
  constexpr int kWidth = 640, kHeight = 480, kFrames = 12;
  int input[2];
  ASSERT_EQ(pipe(input), 0);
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
  TFolderWatch watch(gifs_);
  close(input[1]);
  ASSERT_TRUE(watch.WaitForTemporary(60s)) << "the encode does not save";
  kill(encode, SIGSTOP);
  ASSERT_EQ(Gifs(), std::vector<std::string>{}) << "the save ended before it could be held";

  // A start clears what writes cut short left in Gifs/, before its window shows.
  ASSERT_TRUE(WaitForWindow(StartQuillon())) << "no Quillon window";
  kill(encode, SIGCONT);
  EXPECT_EQ(WaitForExit(encode), 0);
  const GiflibAnimation gif = ReadWithGiflib(output.string());
  EXPECT_EQ(gif.Frames.size(), size_t(kFrames));
  EXPECT_EQ(Gifs(true), std::vector<std::string>{});
}

}  // namespace
}  // namespace quillon::testing
