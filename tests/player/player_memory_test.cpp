// Any GIF plays and decodes in bounded memory: a small file whose frames decode to gigabytes, and
// a long recording, under a cap on the address space that keeping every decoded frame exceeds.
// Not under the sanitizers: they need more address space than the caps leave.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "player/hi_gif.h"
#include "support/long_gifs.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMb = size_t(1) << 20;

// A folder of the test program's own, removed when the program ends.
const fs::path& Folder() {
  static const struct TFolder {
    fs::path Path =
        fs::temp_directory_path() / ("quillon_player_memory_" + std::to_string(getpid()));
    TFolder() { fs::create_directories(Path); }
    ~TFolder() {
      std::error_code error;
      fs::remove_all(Path, error);
    }
  } folder;
  return folder.Path;
}

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const fs::path path = Folder() / name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path.string();
}

// 300 frames that each cover a 2048 x 2048 screen in 6.6 KB: 2.4 GB when every frame is kept.
const std::string& CraftedFile() {
  static const std::string path =
      WriteFile("crafted.gif", testing::EmptyFramesGif(2048, 2048, 300));
  return path;
}

// 400 frames of 1280 x 720 that change everywhere, as the recorder saves them: 0.7 GB when every
// frame is kept.
const std::string& LongRecording() {
  static const std::string path = [] {
    const std::string file = (Folder() / "long.gif").string();
    testing::SaveScrollingRecording(file, 1280, 720, 400);
    return file;
  }();
  return path;
}

// The address space this process holds now.
size_t AddressSpace() {
  size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  return pages * size_t(sysconf(_SC_PAGESIZE));
}

// Runs `body` in a child allowed `extra` bytes of address space beyond what it holds at the
// start; the child's exit status (-1 when a signal ended it).
template <class Body>
int WithinAddressSpace(size_t extra, Body body) {
  const pid_t child = fork();
  if (child == 0) {
    const rlimit cap{AddressSpace() + extra, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(125);
    try {
      _exit(body());
    } catch (...) {
      _exit(124);
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Plays `frames` frames (every frame when 0) as the application's player does, then seeks back
// and forth; 0 when all went through and the cache kept within its budget.
int PlayAndSeek(const std::string& path, int frames) {
  THIGif player(std::make_unique<TManualFrameTimer>());
  bool withinBudget = true;
  player.OnFrame = [&](const TBitmap&) {
    // The frame in use is held whatever its size: at most the screen's points, their mask and a
    // palette.
    const size_t frame =
        size_t(player.Gif().CanvasWidth) * size_t(player.Gif().CanvasHeight) * 2 + 1024;
    withinBudget = withinBudget && player.CachedBytes() <= player.CacheBudget + frame;
  };
  player.OpenFile(path);
  if (player.FrameCount() == 0) return 3;
  const int played = frames > 0 ? std::min(frames, player.FrameCount()) : player.FrameCount();
  for (int i = 1; i < played; ++i) player.NextFrame();
  for (const int seek : {played / 2, 1, played - 1, played / 3, 0}) player.SeekFrame(seek);
  return withinBudget ? 0 : 2;
}

class PlayerMemory : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the caps leave";
#endif
  }
};

TEST_F(PlayerMemory, AnyFilePlaysAndSeeksWithinACap) {
  struct Case {
    const char* Name;
    const std::string& Path;
    int Frames;
  };
  // The crafted file's first 100 frames alone would keep 800 MB.
  for (const Case& c : {Case{"crafted", CraftedFile(), 100}, Case{"long", LongRecording(), 0}}) {
    EXPECT_EQ(WithinAddressSpace(512 * kMb, [&] { return PlayAndSeek(c.Path, c.Frames); }), 0)
        << c.Name;
  }
}

// `quillon-gif` under `ulimit -v` with `capKb`: its status, and what it wrote on standard error.
std::pair<int, std::string> RunCapped(int capKb, const std::string& arguments) {
  const fs::path err = Folder() / "stderr.txt";
  const std::string command = "ulimit -v " + std::to_string(capKb) +
                              "; " QUILLON_BUILD_DIR "/quillon-gif " + arguments +
                              " >/dev/null 2>'" + err.string() + "'";
  const int status = std::system(("bash -c \"" + command + "\"").c_str());
  std::ifstream in(err);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, {std::istreambuf_iterator<char>(in), {}}};
}

// `quillon-gif decode` and `info` under a cap: every frame written, or one line that says memory
// ran short; never a crash. Each cap leaves room for the same command on a small file.
TEST_F(PlayerMemory, TheToolWritesEveryFrameWithinACapOrSaysWhyNot) {
  struct Case {
    const char* Name;
    const char* Command;
    int CapKb;
    std::string Path;
    int Frames;  // written; 0 when the command must fail
  };
  const std::string huge = WriteFile("huge.gif", testing::EmptyFramesGif(8192, 4096, 1));
  // Caps above what the program needs for a small file (its libraries take their share of the
  // address space before any GIF is read).
  const std::string small = WriteFile("small.gif", testing::EmptyFramesGif(16, 16, 2));
  int baseKb = 40000;
  while (baseKb < 1000000 && RunCapped(baseKb, "info '" + small + "'").first != 0) baseKb += 10000;
  const Case cases[] = {
      // 160 MB when every frame is kept.
      {"crafted", "decode", baseKb + 130000,
       WriteFile("crafted_1024.gif", testing::EmptyFramesGif(1024, 1024, 80)), 80},
      // One canvas of 8192 x 4096 points needs more than the cap.
      {"huge", "decode", baseKb + 130000, huge, 0},
      // Its first frame, decoded on reading, needs 32 MB more than a small file.
      {"huge_info", "info", baseKb + 30000, huge, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string out = (Folder() / (std::string(c.Name) + "_frames")).string();
    const auto arguments = [&](const std::string& path, const std::string& folder) {
      return std::string(c.Command) + " '" + path + "'" +
             (c.Command == std::string("decode") ? " '" + folder + "'" : "");
    };
    ASSERT_EQ(RunCapped(c.CapKb, arguments(small, out + "_small")),
              (std::pair<int, std::string>{0, ""}));
    const auto [status, message] = RunCapped(c.CapKb, arguments(c.Path, out));
    if (c.Frames > 0) {
      EXPECT_EQ(status, 0) << message;
      EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), c.Frames);
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(message, "quillon-gif: " + c.Path + ": not enough memory\n");
    }
  }
}

}  // namespace
}  // namespace quillon::testing
