#include "shared/program_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_folder.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFolderTest, WritableExecutableFolderIsUsed) {
  const TestFolder dir("quillon_pf");
  EXPECT_EQ(ChooseProgramFolder(dir.Path().string(), nullptr, "/nowhere"),
            dir.Path().string() + "/");
}

// /proc/1 stands for an installed copy's folder: not writable, even for root.
TEST(ProgramFolderTest, UnwritableFolderFallsBackToDataHome) {
  const TestFolder temp("quillon_pf");
  const fs::path home = temp / "home";
  EXPECT_EQ(ChooseProgramFolder("/proc/1", nullptr, home.c_str()),
            home.string() + "/.local/share/quillon/");
  EXPECT_TRUE(fs::is_directory(home / ".local/share/quillon"));
}

// An installed copy run by root: its folder is writable, but recordings go to the data home.
TEST(ProgramFolderTest, SystemProgramFoldersFallBackToDataHome) {
  const TestFolder temp("quillon_pf");
  const fs::path data = temp / "data";
  for (const char* folder : {"/usr/bin", "/usr/local/bin", "/opt/quillon/bin"})
    EXPECT_EQ(ChooseProgramFolder(folder, data.c_str(), "/nowhere"), data.string() + "/quillon/")
        << folder;
}

TEST(ProgramFolderTest, DataHomeFromEnvironmentWins) {
  const TestFolder temp("quillon_pf");
  const fs::path data = temp / "data";
  EXPECT_EQ(ChooseProgramFolder("/proc/1", data.c_str(), "/nowhere"), data.string() + "/quillon/");
}

TEST(ProgramFolderTest, OverrideEndsInSeparator) {
  SetProgramFolder("/tmp/x");
  EXPECT_EQ(ProgramFolder(), "/tmp/x/");
}

}  // namespace
}  // namespace quillon::testing
