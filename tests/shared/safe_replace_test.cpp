// The one writer of every file the program makes: how a finished file takes its name when
// something else takes that name meanwhile, and the lock that keeps another start's clean-up off
// a file being written.
#include "shared/safe_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "shared/free_name.h"
#include "shared/temporary_name.h"
#include "support/racing_flock.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

std::string Read(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

class SafeReplaceTest : public ::testing::Test {
 protected:
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.Path()))
      names.insert(entry.path().filename().string());
    return names;
  }

  TestFolder folder_{"quillon_safe_replace"};
  const std::string target_ = (folder_ / "a.gif").string();
};

// What takes the name "a.gif" while the new file is being written.
enum class TNewcomer { Nothing, File, DanglingLink, Folder };

TEST_F(SafeReplaceTest, EachWayOfPublishingWhenTheNameIsTakenMeanwhile) {
  struct Case {
    const char* Name;
    TNewcomer Newcomer;
    TPublish Publish;
    const char* Ours;     // the name the new file takes, or none when Commit fails
    const char* Failure;  // what the message then says
  } cases[] = {
      {"free, replace", TNewcomer::Nothing, TPublish::Replace, "a.gif", ""},
      {"free, no replace", TNewcomer::Nothing, TPublish::NoReplace, "a.gif", ""},
      {"free, next free name", TNewcomer::Nothing, TPublish::NextFreeName, "a.gif", ""},
      {"file, replace", TNewcomer::File, TPublish::Replace, "a.gif", ""},
      {"file, no replace", TNewcomer::File, TPublish::NoReplace, nullptr,
       "appeared while the new file was being written"},
      {"file, next free name", TNewcomer::File, TPublish::NextFreeName, "a (2).gif", ""},
      {"dangling link, no replace", TNewcomer::DanglingLink, TPublish::NoReplace, nullptr,
       "appeared while the new file was being written"},
      {"dangling link, next free name", TNewcomer::DanglingLink, TPublish::NextFreeName,
       "a (2).gif", ""},
      {"folder, replace", TNewcomer::Folder, TPublish::Replace, nullptr,
       "Cannot rename the finished file to "},
      {"folder, next free name", TNewcomer::Folder, TPublish::NextFreeName, "a (2).gif", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto& entry : fs::directory_iterator(folder_.Path())) fs::remove_all(entry.path());
    TSafeReplace file(target_, c.Publish);
    ASSERT_TRUE(file.Opened());
    ASSERT_TRUE(file.Write("mine", 4));
    switch (c.Newcomer) {
      case TNewcomer::Nothing:
        break;
      case TNewcomer::File:
        std::ofstream(target_) << "theirs";
        break;
      case TNewcomer::DanglingLink:
        fs::create_symlink(folder_ / "nowhere", target_);
        break;
      case TNewcomer::Folder:
        fs::create_directories(folder_ / "a.gif" / "inside");
        break;
    }
    EXPECT_EQ(file.Commit(), c.Ours != nullptr);
    if (c.Ours) {
      EXPECT_EQ(file.Target(), (folder_ / c.Ours).string());
      EXPECT_EQ(Read(folder_ / c.Ours), "mine");
    } else {
      EXPECT_NE(file.Failure().find(c.Failure), std::string::npos) << file.Failure();
      EXPECT_NE(file.Failure().find(target_), std::string::npos) << file.Failure();
    }
    // Whatever came meanwhile is left as it was, unless replacing was asked for.
    if (c.Newcomer == TNewcomer::File && c.Publish != TPublish::Replace) {
      EXPECT_EQ(Read(target_), "theirs");
    }
    if (c.Newcomer == TNewcomer::DanglingLink) {
      EXPECT_TRUE(fs::is_symlink(target_));
      EXPECT_FALSE(fs::exists(folder_ / "nowhere"));
    }
    for (const std::string& name : Names()) EXPECT_FALSE(IsTemporaryName(name)) << name;
  }
}

// Another program starting while a file is written removes the temporary files of writes cut
// short, but not this one; and the name it is to take is not free meanwhile.
TEST_F(SafeReplaceTest, AFileBeingWrittenIsLeftAloneAndItsNameIsNotFree) {
  std::ofstream(folder_ / ".b.gif.Xy12Zq") << "left by a crash";
  TSafeReplace file(target_, TPublish::NextFreeName);
  ASSERT_TRUE(file.Write("mine", 4));
  EXPECT_FALSE(IsFreeName(target_));
  EXPECT_EQ(FirstFreeName(target_), (folder_ / "a (2).gif").string());
  RemoveStaleTemporaries(folder_.Path().string());
  EXPECT_FALSE(fs::exists(folder_ / ".b.gif.Xy12Zq"));
  ASSERT_TRUE(file.Commit()) << file.Failure();
  EXPECT_EQ(Read(target_), "mine");
  EXPECT_EQ(Names(), std::set<std::string>{"a.gif"});
}

// The clean-up of another start that finds the temporary file between its creation and its lock
// removes it; the writer notices and writes another.
TEST_F(SafeReplaceTest, ACleanUpBetweenCreationAndLockCostsNothing) {
  testing::RaceNextLock(".a.gif.", [&] { RemoveStaleTemporaries(folder_.Path().string()); });
  TSafeReplace file(target_);
  EXPECT_TRUE(testing::RaceRan());
  ASSERT_TRUE(file.Write("mine", 4));
  ASSERT_TRUE(file.Commit()) << file.Failure();
  EXPECT_EQ(Read(target_), "mine");
  EXPECT_EQ(Names(), std::set<std::string>{"a.gif"});
}

TEST_F(SafeReplaceTest, AGivenModeIsTheFilesModeAlsoOverAnExistingFile) {
  std::ofstream(target_) << "old";
  fs::permissions(target_, fs::perms(0644));
  TSafeReplace file(target_, TPublish::Replace, 0600);
  ASSERT_TRUE(file.Write("new", 3));
  ASSERT_TRUE(file.Commit());
  struct stat info {};
  ASSERT_EQ(::stat(target_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace quillon::testing
