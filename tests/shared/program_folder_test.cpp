#include "shared/program_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFolderTest, WritableExecutableFolderIsUsed) {
  const fs::path dir = fs::temp_directory_path() / "quillon_pf_writable";
  fs::create_directories(dir);
  EXPECT_EQ(ChooseProgramFolder(dir.string(), nullptr, "/nowhere"), dir.string() + "/");
}

// /proc/1 stands for an installed copy's folder: not writable, even for root.
TEST(ProgramFolderTest, UnwritableFolderFallsBackToDataHome) {
  const fs::path home = fs::temp_directory_path() / "quillon_pf_home";
  fs::remove_all(home);
  EXPECT_EQ(ChooseProgramFolder("/proc/1", nullptr, home.c_str()),
            home.string() + "/.local/share/quillon/");
  EXPECT_TRUE(fs::is_directory(home / ".local/share/quillon"));
}

// An installed copy run by root: its folder is writable, but recordings go to the data home.
TEST(ProgramFolderTest, SystemProgramFoldersFallBackToDataHome) {
  const fs::path data = fs::temp_directory_path() / "quillon_pf_system";
  for (const char* folder : {"/usr/bin", "/usr/local/bin", "/opt/quillon/bin"})
    EXPECT_EQ(ChooseProgramFolder(folder, data.c_str(), "/nowhere"), data.string() + "/quillon/")
        << folder;
  fs::remove_all(data);
}

TEST(ProgramFolderTest, DataHomeFromEnvironmentWins) {
  const fs::path data = fs::temp_directory_path() / "quillon_pf_data";
  fs::remove_all(data);
  EXPECT_EQ(ChooseProgramFolder("/proc/1", data.c_str(), "/nowhere"), data.string() + "/quillon/");
}

TEST(ProgramFolderTest, OverrideEndsInSeparator) {
  SetProgramFolder("/tmp/x");
  EXPECT_EQ(ProgramFolder(), "/tmp/x/");
}

}  // namespace
}  // namespace quillon::testing
