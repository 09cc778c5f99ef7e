// Saving to a file: complete files only, and an existing file survives a failed save.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>
#include <csignal>

#include "gif/gif_image.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

// Fixture whose helpers build a one-frame document, read a file back and list the test folder, so
// tests can check both the bytes on disk and that no extra file is left.
class WriteToFile : public ::testing::Test {
 protected:
  // An 8 by 8 frame with a two-entry local table and every pixel set to pixel; a pixel of 2 lies
  // outside that table.
  static void AddFrame(TGIFImage& document, uint8_t pixel) {
    auto frame = std::make_unique<TGIFSubImage>(&document);
    frame->ChangeBounds(0, 0, 8, 8);
    frame->LocalTable.AppendColor(0);
    frame->LocalTable.AppendColor(0xFFFFFF);
    std::fill(frame->Pixels.begin(), frame->Pixels.end(), pixel);
    document.AddFrame(std::move(frame));
  }

  // Reads the whole file as bytes; a file that cannot be opened reads as an empty string.
  static std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Directory iteration order is unspecified, so the tests compare only with lists holding a
  // single name.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.Path()))
      names.push_back(entry.path().filename().string());
    return names;
  }

  TestFolder folder_{"quillon_gif_file"};
};

TEST_F(WriteToFile, WritesTheSameBytesAsTheStream) {
  TGIFImage document;
  AddFrame(document, 1);
  const fs::path target = folder_ / "out.gif";
  // The target already holds other bytes, so the equality below proves the file was replaced.
  std::ofstream(target) << "old content";
  document.WriteToFile(target.string());
  TMemoryStream stream;
  document.SaveToStream(stream);
  EXPECT_EQ(Contents(target), std::string(stream.Data().begin(), stream.Data().end()));
  EXPECT_EQ(Names(), std::vector<std::string>{"out.gif"});
}

TEST_F(WriteToFile, FailedSaveKeepsTheOldFileAndLeavesNothingNew) {
  struct Case {
    const char* Name;
    bool AddFrame;
    uint8_t Pixel;
    const char* Error;
  };
  // Either an empty document, or pixel index 2 against a two-entry table, which is reported as
  // frame 1.
  for (const Case& c : {Case{"no frames", false, 0, "There are no frames: nothing was saved"},
                        Case{"bad pixel", true, 2, "Color not in color table in frame 1"}}) {
    TGIFImage document;
    if (c.AddFrame) AddFrame(document, c.Pixel);
    const fs::path existing = folder_ / "existing.gif";
    std::ofstream(existing) << "keep me";
    // The same failing save is tried over an existing file and over a name that does not exist
    // yet.
    for (const fs::path& target : {existing, folder_ / "new.gif"}) {
      try {
        document.WriteToFile(target.string());
        ADD_FAILURE() << c.Name << ": no error";
      } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), c.Error) << c.Name;
      }
    }
    EXPECT_EQ(Contents(existing), "keep me") << c.Name;
    EXPECT_EQ(Names(), std::vector<std::string>{"existing.gif"}) << c.Name;
  }
}

TEST_F(WriteToFile, MissingFolderCannotBeCreated) {
  TGIFImage document;
  AddFrame(document, 0);
  // The parent folder does not exist and is not created; the message carries the full target path.
  const std::string target = (folder_ / "missing" / "out.gif").string();
  try {
    document.WriteToFile(target);
    ADD_FAILURE() << "no error";
  } catch (const GIFException& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + target);
  }
}

TEST_F(WriteToFile, WriteErrorPartWayKeepsTheOldFile) {
  // Files may not grow beyond 1000 bytes for the moment: the write fails part way.
  TGIFImage document;
  auto frame = std::make_unique<TGIFSubImage>(&document);
  frame->ChangeBounds(0, 0, 300, 300);
  for (int i = 0; i < 256; ++i) frame->LocalTable.AppendColor(TGIFColor(i));
  // Indices vary across a 300 by 300 frame of 256 colours, so the encoded file passes the
  // 1000-byte limit set below.
  for (size_t i = 0; i < frame->Pixels.size(); ++i) frame->Pixels[i] = uint8_t(i * 7919 >> 3);
  document.AddFrame(std::move(frame));
  const fs::path existing = folder_ / "existing.gif";
  std::ofstream(existing) << "keep me";

  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; while it is
  // ignored, the write fails with EFBIG instead.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  std::string error;
  try {
    document.WriteToFile(existing.string());
  } catch (const GIFException& e) {
    error = e.what();
  }
  // Limit and handler are restored before the checks, so the rest of the run writes without the
  // limit.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);

  // The system's reason, not the stream's: the user learns what to mend.
  EXPECT_EQ(error, std::strerror(EFBIG));
  EXPECT_EQ(Contents(existing), "keep me");
  EXPECT_EQ(Names(), std::vector<std::string>{"existing.gif"});
}

}  // namespace
}  // namespace quillon::testing
