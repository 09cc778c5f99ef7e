/*
 * Tests the store that keeps six integer settings from the Optimization section of an INI file and
 * shares each by name with SharedValue holders. At start-up EnsureDefaultFile writes the default
 * file only when none exists, LoadSettings reads the values and then calls the loaded listeners,
 * and SaveSettings writes the values back. Saving rewrites only the values and appends missing
 * keys, keeping every other byte. Missing, unreadable, read-only and failing files leave the
 * in-memory values usable and leave no temporary file behind.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/test_folder.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

// Reads and writes the settings file in binary mode, so CR LF endings are compared exactly as
// written.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void WriteFile(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string ReadFile() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Reads values in kSettingsTable order, which every expected list below follows: Crop, Merge,
  // Cleanup, ColorMap, ColorReduction, Timer.
  std::vector<int32_t> ValuesOf(const TSettingsStore& store) const {
    std::vector<int32_t> values;
    for (const TSettingEntry& entry : kSettingsTable) values.push_back(store.Value(entry.Setting));
    return values;
  }
  // Only the settings file may be left in the folder: no temporary files.
  void ExpectOnlySettingsFile() const {
    // Any other entry, such as a temporary file left by a save, fails the check.
    for (const auto& entry : fs::directory_iterator(folder_.Path()))
      EXPECT_EQ(entry.path().filename(), "Setings.ini");
  }

  // Each test gets its own folder, and the settings file in it starts out absent.
  TestFolder folder_{"quillon_settings"};
  std::string path_ = (folder_ / "Setings.ini").string();
};

using Values = std::vector<int32_t>;

TEST_F(SettingsStoreTest, FirstStartWritesDefaultFileThenLoadsIt) {
  TSettingsStore store(path_);
  // A new store already holds the default file's values before anything is loaded.
  EXPECT_EQ(ValuesOf(store), (Values{1, 1, 1, 1, 2, 150}));  // the new file's defaults
  std::vector<std::string> heard;
  // Listeners run after each LoadSettings, in the order they were added. The first one reads
  // Timer, so the values are already in place when it runs.
  store.AddLoadedListener(
      [&] { heard.push_back("window " + std::to_string(store.Value(TSetting::Timer))); });
  store.AddLoadedListener([&] { heard.push_back("toolbar"); });

  store.EnsureDefaultFile();
  EXPECT_EQ(ReadFile(), DefaultSettingsText());
  // 16 bytes for "[Optimization]" plus CR LF, then 8 + 9 + 11 + 12 + 18 + 11 for the six key
  // lines, gives 85.
  EXPECT_EQ(ReadFile().size(), 85u);
  store.LoadSettings();
  EXPECT_EQ(ValuesOf(store), (Values{1, 1, 1, 1, 2, 150}));
  EXPECT_EQ(heard, (std::vector<std::string>{"window 150", "toolbar"}));

  // Saving the defaults over the default file changes no byte.
  store.SaveSettings();
  // Keys already in the file are rewritten in place, so unchanged values leave the file byte for
  // byte the same.
  EXPECT_EQ(ReadFile(), DefaultSettingsText());
  ExpectOnlySettingsFile();
}

// A SharedValue with a setting's name reads and writes the same value as the store, in both
// directions.
TEST_F(SettingsStoreTest, ValuesAreSharedWithEveryHolderOfTheirName) {
  TSettingsStore store(path_);
  SharedValue timer("Timer");
  timer.Set(40);
  EXPECT_EQ(store.Value(TSetting::Timer), 40);
  store.SetValue(TSetting::Crop, 0);
  EXPECT_EQ(SharedValue("Crop").AsInt(), 0);
}

// Neither EnsureDefaultFile nor LoadSettings touches an existing file. Keys the file lacks load as
// 0 and are appended on save after the last key of the section, copying its CR LF endings.
TEST_F(SettingsStoreTest, FileWithOnlyTimerGetsTheOtherKeysAppendedAtExit) {
  const std::string original = "[Optimization]\r\nTimer=40\r\n";
  WriteFile(original);
  TSettingsStore store(path_);
  store.EnsureDefaultFile();
  EXPECT_EQ(ReadFile(), original);
  store.LoadSettings();
  EXPECT_EQ(ValuesOf(store), (Values{0, 0, 0, 0, 0, 40}));
  EXPECT_EQ(ReadFile(), original);

  store.SaveSettings();
  EXPECT_EQ(ReadFile(),
            "[Optimization]\r\nTimer=40\r\nCrop=0\r\nMerge=0\r\nCleanup=0\r\nColorMap=0\r\n"
            "ColorReduction=0\r\n");
}

// The text is read as its leading integer: spaces, one sign and surrounding double quotes are
// allowed, only decimal digits count (so "0x10" reads 0), and the result wraps to 32 bits, so
// 2147483648 becomes -2147483648 and 4294967297 (2^32 + 1) becomes 1.
TEST_F(SettingsStoreTest, ValueTextsReadAsTheirLeadingInteger) {
  const struct {
    std::string Text;
    int32_t Value;
  } cases[] = {
      {"150abc", 150},   {"abc", 0},     {"", 0},        {"7", 7},    {"-20", -20},
      {"+5", 5},         {"  40  ", 40}, {"\"75\"", 75}, {"0x10", 0}, {"2147483648", -2147483648},
      {"4294967297", 1},
  };
  for (const auto& c : cases) {
    WriteFile("[Optimization]\r\nTimer=" + c.Text + "\r\n");
    TSettingsStore store(path_);
    store.LoadSettings();
    EXPECT_EQ(store.Value(TSetting::Timer), c.Value) << "text \"" << c.Text << "\"";
  }
}

// Section and key names match in any letter case, spaces around '=' are allowed, and the
// byte-order mark does not hide the section header.
TEST_F(SettingsStoreTest, NamesMatchWithoutLetterCaseAndKeepTheirSpellingOnSave) {
  // Behind a UTF-8 byte-order mark, as some editors save.
  WriteFile("\xEF\xBB\xBF[OPTIMIZATION]\r\ncrop=7\r\ntimer = 40\r\n");
  TSettingsStore store(path_);
  store.LoadSettings();
  EXPECT_EQ(store.Value(TSetting::Crop), 7);
  EXPECT_EQ(store.Value(TSetting::Timer), 40);
  store.SetValue(TSetting::Timer, 100);
  store.SaveSettings();
  // Save replaces only the value text, so "timer = " keeps its spelling and spacing and the
  // byte-order mark stays.
  EXPECT_EQ(ReadFile(),
            "\xEF\xBB\xBF[OPTIMIZATION]\r\ncrop=7\r\ntimer = "
            "100\r\nMerge=0\r\nCleanup=0\r\nColorMap=0\r\n"
            "ColorReduction=0\r\n");
}

TEST_F(SettingsStoreTest, SaveKeepsEveryOtherByte) {
  // Other sections before and after, comments, a blank line, an unknown key, LF endings and a
  // key of the same name in another section.
  WriteFile(
      "; Quillon settings\n"
      "[Window]\n"
      "Timer=5\n"
      "\n"
      "[Optimization]\n"
      "# flags\n"
      "Merge=0\n"
      "Extra=keep me\n"
      "Crop=1\n"
      "; next comes the player\n"
      "\n"
      "[Player]\n"
      "Volume=3\n");
  TSettingsStore store(path_);
  store.LoadSettings();
  // Only keys under Optimization count: the Timer=5 under Window is another section's, so Timer
  // loads as 0.
  EXPECT_EQ(ValuesOf(store), (Values{1, 0, 0, 0, 0, 0}));
  store.SetValue(TSetting::ColorReduction, -3);
  // The missing keys go after the section's last key line, Crop=1, and before the trailing comment
  // and blank line. They follow table order and skip the keys already present, and they use LF
  // because the file does.
  store.SaveSettings();
  EXPECT_EQ(ReadFile(),
            "; Quillon settings\n"
            "[Window]\n"
            "Timer=5\n"
            "\n"
            "[Optimization]\n"
            "# flags\n"
            "Merge=0\n"
            "Extra=keep me\n"
            "Crop=1\n"
            "Cleanup=0\n"
            "ColorMap=0\n"
            "ColorReduction=-3\n"
            "Timer=0\n"
            "; next comes the player\n"
            "\n"
            "[Player]\n"
            "Volume=3\n");
}

// A last line without a newline gets one before the appended keys, a missing section is added at
// the end, and a file with no line ending to copy gets CR LF. In the first case Timer stays first
// and becomes 150, because the store was never loaded.
TEST_F(SettingsStoreTest, SaveCompletesFilesThatLackANewlineOrTheSection) {
  const struct {
    std::string Before;
    std::string After;
  } cases[] = {
      {"[Optimization]\r\nTimer=40",
       "[Optimization]\r\nTimer=150\r\nCrop=1\r\nMerge=1\r\nCleanup=1\r\nColorMap=1\r\n"
       "ColorReduction=2\r\n"},
      {"[Optimization]",
       "[Optimization]\r\nCrop=1\r\nMerge=1\r\nCleanup=1\r\nColorMap=1\r\n"
       "ColorReduction=2\r\nTimer=150\r\n"},
      {"[Other]\nA=1",
       "[Other]\nA=1\n[Optimization]\nCrop=1\nMerge=1\nCleanup=1\nColorMap=1\n"
       "ColorReduction=2\nTimer=150\n"},
      {"",
       "[Optimization]\r\nCrop=1\r\nMerge=1\r\nCleanup=1\r\nColorMap=1\r\n"
       "ColorReduction=2\r\nTimer=150\r\n"},
  };
  for (const auto& c : cases) {
    WriteFile(c.Before);
    // Without a load, the start values 1, 1, 1, 1, 2, 150 are what gets written.
    TSettingsStore store(path_);  // the start values, without loading
    store.SaveSettings();
    EXPECT_EQ(ReadFile(), c.After) << "file \"" << c.Before << "\"";
  }
}

// 2 is already the default ColorReduction, so the file written from nothing equals the default
// text.
TEST_F(SettingsStoreTest, MissingFileIsCreatedOnSave) {
  TSettingsStore store(path_);
  store.SetValue(TSetting::ColorReduction, 2);
  store.SaveSettings();
  EXPECT_EQ(ReadFile(), DefaultSettingsText());
}

// A directory at the path is neither replaced nor written into: it loads as all zeros like a
// missing file, and a save leaves it alone while the value set in memory stays.
TEST_F(SettingsStoreTest, FolderAtThePathCountsAsMissingAndIsLeftAlone) {
  fs::create_directory(path_);
  TSettingsStore store(path_);
  store.EnsureDefaultFile();
  store.LoadSettings();
  EXPECT_EQ(ValuesOf(store), (Values{0, 0, 0, 0, 0, 0}));
  store.SetValue(TSetting::Timer, 150);
  store.SaveSettings();
  EXPECT_TRUE(fs::is_directory(path_));
  EXPECT_EQ(store.Value(TSetting::Timer), 150);
}

// Neither path can be created. Every step returns without throwing, values load as zeros, no file
// appears and the set value stays in memory.
TEST_F(SettingsStoreTest, UnwritableFolderFailsSilently) {
  // /proc/1 refuses new files even to root.
  for (const std::string& path : std::vector<std::string>{
           "/proc/1/Setings.ini", (folder_ / "missing/Setings.ini").string()}) {
    TSettingsStore store(path);
    store.EnsureDefaultFile();
    store.LoadSettings();
    EXPECT_EQ(ValuesOf(store), (Values{0, 0, 0, 0, 0, 0})) << path;
    store.SetValue(TSetting::Timer, 70);
    store.SaveSettings();
    EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_EQ(store.Value(TSetting::Timer), 70);
  }
}

// The owner has no write permission, so the save leaves the file as it was and leaves no temporary
// file beside it.
TEST_F(SettingsStoreTest, ReadOnlyFileIsNotReplaced) {
  WriteFile("[Optimization]\r\nTimer=40\r\n");
  fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read);
  TSettingsStore store(path_);
  store.LoadSettings();
  store.SetValue(TSetting::Timer, 90);
  store.SaveSettings();
  EXPECT_EQ(ReadFile(), "[Optimization]\r\nTimer=40\r\n");
  ExpectOnlySettingsFile();
}

// The save writes through a symbolic link to its target: the path stays a link, the target keeps
// its permission bits, and the target gains the missing keys.
TEST_F(SettingsStoreTest, SaveKeepsPermissionsAndFollowsALink) {
  const fs::path real = folder_ / "real.ini";
  std::ofstream(real, std::ios::binary) << "[Optimization]\r\nTimer=40\r\n";
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("real.ini", path_);
  TSettingsStore store(path_);
  store.LoadSettings();
  store.SaveSettings();
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_NE(ReadFile().find("ColorReduction=0\r\n"), std::string::npos);
}

// A write that fails part-way (here: the file size limit, standing in for a full disk) leaves the
// old file whole and no temporary file behind.
TEST_F(SettingsStoreTest, FailedWriteLeavesTheOldFileWhole) {
  // Over 3000 bytes, so the rewritten text cannot fit under the 1000-byte size limit set below.
  const std::string original = "[Optimization]\r\nTimer=40\r\n; " + std::string(3000, 'x') + "\r\n";
  WriteFile(original);
  TSettingsStore store(path_);
  store.LoadSettings();

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 1000;
  // SIGXFSZ is ignored so that passing the limit makes the write fail instead of killing the test
  // process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  store.SaveSettings();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  // The failed save must keep the original text and leave no temporary file.
  EXPECT_EQ(ReadFile(), original);
  ExpectOnlySettingsFile();
  // With the limit restored, the next save succeeds, so the failure left nothing that blocks later
  // saves.
  store.SaveSettings();
  EXPECT_NE(ReadFile(), original);
}

}  // namespace
}  // namespace quillon::testing
