#include "shared/program_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace quillon {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFolderTest, WritableExecutableFolderIsUsed) {
  const fs::path dir = fs::temp_directory_path() / "quillon_pf_writable";
  fs::create_directories(dir);
  EXPECT_EQ(ChooseProgramFolder(dir.string(), nullptr, "/nowhere"), dir.string() + "/");
}

TEST(ProgramFolderTest, UnwritableFolderFallsBackToDataHome) {
  if (geteuid() == 0) GTEST_SKIP() << "root can write everywhere";
  const fs::path home = fs::temp_directory_path() / "quillon_pf_home";
  fs::remove_all(home);
  EXPECT_EQ(ChooseProgramFolder("/proc", nullptr, home.c_str()),
            home.string() + "/.local/share/quillon/");
  EXPECT_TRUE(fs::is_directory(home / ".local/share/quillon"));
}

TEST(ProgramFolderTest, DataHomeFromEnvironmentWins) {
  const fs::path data = fs::temp_directory_path() / "quillon_pf_data";
  fs::remove_all(data);
  // /proc/1 is not writable even for root.
  EXPECT_EQ(ChooseProgramFolder("/proc/1", data.c_str(), "/nowhere"),
            data.string() + "/quillon/");
}

TEST(ProgramFolderTest, OverrideEndsInSeparator) {
  SetProgramFolder("/tmp/x");
  EXPECT_EQ(ProgramFolder(), "/tmp/x/");
}

}  // namespace
}  // namespace quillon
