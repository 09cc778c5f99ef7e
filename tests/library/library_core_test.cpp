/*
 * Table tests for the library's helpers: file sizes as text, the frame format picked from a file
 * name, and the Gifs folder helpers. Those helpers list the folder, clear stale temporaries, read
 * a size and check whether a path is a file in the folder. GifFolderTest gives each test its own
 * TestFolder with an empty Gifs folder inside.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "library/file_size.h"
#include "library/frame_format.h"
#include "library/gif_folder.h"
#include "shared/temporary_name.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

// Each unit is 1024 times the one before. Values keep at most two decimals, with trailing zeros
// dropped. A value that rounds to 1024 stays in the smaller unit. Gb is the largest unit, so
// 2^64-1 bytes is 2^34 Gb, that is 17179869184 Gb.
TEST(FormatFileSizeTest, Table) {
  const struct {
    uint64_t Size;
    const char* Text;
  } cases[] = {
      {0, "0 Byte"},
      {999, "999 Byte"},
      {1023, "1023 Byte"},
      {1024, "1 Kb"},
      {1152, "1.12 Kb"},  // 1.125: the tie goes to the even neighbour
      {1408, "1.38 Kb"},  // 1.375: up to the even neighbour
      {1536, "1.5 Kb"},
      {1034, "1.01 Kb"},     // 1.009765...
      {1029, "1 Kb"},        // 1.0048...: trailing zeros and the point go
      {1048575, "1024 Kb"},  // 1023.999 rounds up without moving to the next unit
      {1048576, "1 Mb"},
      {5 * 1048576ull, "5 Mb"},
      {1073741823, "1024 Mb"},
      {1073741824, "1 Gb"},
      {1610612736, "1.5 Gb"},
      {1099511627776ull, "1024 Gb"},
      {18446744073709551615ull, "17179869184 Gb"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFileSize(c.Size), c.Text) << c.Size;
}

// The extension runs from the last "." of the whole path to its end, and it must match ".bmp",
// ".jpg", ".gif" or ".png" exactly, letter case included. Anything else keeps the current format;
// a name with no "." is checked as "." plus the whole name.
TEST(FormatForFileNameTest, ExactCaseSensitiveExtensionRule) {
  using F = TFrameFormat;
  const struct {
    const char* Name;
    F Current;
    F Expected;
  } cases[] = {
      {"/tmp/a.bmp", F::Png, F::Bmp},
      {"/tmp/a.jpg", F::Bmp, F::Jpeg},
      {"/tmp/a.gif", F::Bmp, F::Gif},
      {"/tmp/a.png", F::Bmp, F::Png},
      {"/tmp/a.PNG", F::Jpeg, F::Jpeg},        // letter case counts: the last format stays
      {"/tmp/a.jpeg", F::Bmp, F::Bmp},         // not ".jpg": the start format stays
      {"/tmp/a.png.txt", F::Gif, F::Gif},      // only the last "." counts
      {"/tmp/dir.png/frame", F::Gif, F::Gif},  // ... of the whole name: ".png/frame"
      {"/tmp/a.", F::Png, F::Png},
      {"png", F::Bmp, F::Png},  // no ".": "." + the whole name
      {"/tmp/png", F::Bmp, F::Bmp},
      {"", F::Jpeg, F::Jpeg},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatForFileName(c.Name, c.Current), c.Expected) << c.Name;
}

class GifFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(root_ / "Gifs"); }

  std::string Write(const std::string& relative, size_t bytes) {
    const fs::path path = root_ / relative;
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    return path.string();
  }

  TestFolder root_{"quillon_gif_folder"};
};

// Hidden files and broken links are listed. Folders, links to folders and the temporary left by a
// write in progress are not.
TEST_F(GifFolderTest, ListsEveryNonFolderEntryInNameOrder) {
  Write("Gifs/b.gif", 10);
  Write("Gifs/a.gif", 10);
  Write("Gifs/c.gif", 10);
  Write("Gifs/notes.txt", 3);
  Write("Gifs/.hidden", 1);
  Write("Gifs/.c.gif.a1B2c3", 10);  // a recording being written
  fs::create_directory(root_ / "Gifs/sub");
  fs::create_directory_symlink(root_ / "Gifs/sub", root_ / "Gifs/link-to-sub");
  fs::create_symlink(root_ / "nowhere", root_ / "Gifs/broken-link");
  EXPECT_EQ(
      ListGifFolder((root_ / "Gifs").string()),
      (std::vector<std::string>{".hidden", "a.gif", "b.gif", "broken-link", "c.gif", "notes.txt"}));
}

// What a write cut short by a crash leaves is removed; anything else stays, whatever its name.
TEST_F(GifFolderTest, StaleTemporariesAreRemoved) {
  // The two removed names are "." plus a file name, then "." and six letters or digits. Names with
  // no leading dot, an empty or five-character suffix or a "!" in the suffix stay, and so does a
  // folder of the removed shape.
  for (const char* name : {".a.gif.Xy12Zq", ".Setings.ini.000000", "a.gif", ".hidden", ".a.gif.",
                           ".a.gif.Xy12Z", ".gif.Xy12Z!", "a.gif.Xy12Zq"})
    Write(std::string("Gifs/") + name, 1);
  fs::create_directory(root_ / "Gifs/.sub.gif.Xy12Zq");
  RemoveStaleTemporaries((root_ / "Gifs").string());
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(root_ / "Gifs"))
    left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"a.gif", ".hidden", ".a.gif.", ".a.gif.Xy12Z",
                                         ".gif.Xy12Z!", "a.gif.Xy12Zq", ".sub.gif.Xy12Zq"}));
}

// A missing path or a plain file gives an empty list rather than an error.
TEST_F(GifFolderTest, MissingOrNonFolderGivesNoItems) {
  EXPECT_TRUE(ListGifFolder((root_ / "missing").string()).empty());
  EXPECT_TRUE(ListGifFolder(Write("plain", 1)).empty());
}

// A missing file and a folder both report 0, the same as an empty file.
TEST_F(GifFolderTest, FileSizeOrZero) {
  EXPECT_EQ(FileSizeOrZero(Write("Gifs/a.gif", 1234)), 1234u);
  EXPECT_EQ(FileSizeOrZero(Write("Gifs/empty.gif", 0)), 0u);
  EXPECT_EQ(FileSizeOrZero((root_ / "Gifs/missing.gif").string()), 0u);
  EXPECT_EQ(FileSizeOrZero((root_ / "Gifs").string()), 0u);
}

// Only a regular file directly inside the folder passes. ".." is resolved first: "sub/../a.gif"
// stays inside, "Gifs/../a.gif" leaves it. Nested files, links, the folder itself, subfolders and
// missing files all fail.
TEST_F(GifFolderTest, RegularFileInsideFolderOnly) {
  const std::string gifs = (root_ / "Gifs").string() + "/";
  const std::string inside = Write("Gifs/a.gif", 1);
  const std::string outside = Write("a.gif", 1);
  fs::create_directory(root_ / "Gifs/sub");
  const std::string nested = Write("Gifs/sub/a.gif", 1);
  fs::create_symlink(outside, root_ / "Gifs/link.gif");
  EXPECT_TRUE(IsRegularFileIn(inside, gifs));
  EXPECT_TRUE(IsRegularFileIn((root_ / "Gifs/sub/../a.gif").string(), gifs));
  EXPECT_FALSE(IsRegularFileIn(outside, gifs));
  EXPECT_FALSE(IsRegularFileIn((root_ / "Gifs/../a.gif").string(), gifs));
  EXPECT_FALSE(IsRegularFileIn(nested, gifs));
  EXPECT_FALSE(IsRegularFileIn((root_ / "Gifs/link.gif").string(), gifs));
  EXPECT_FALSE(IsRegularFileIn(gifs, gifs));
  EXPECT_FALSE(IsRegularFileIn((root_ / "Gifs/sub").string(), gifs));
  EXPECT_FALSE(IsRegularFileIn((root_ / "Gifs/missing.gif").string(), gifs));
}

}  // namespace
}  // namespace quillon::testing
