#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_table.h"
#include "shared/shared_values.h"

namespace quillon {

// `Setings.ini` in the program folder.
std::string SettingsFilePath();

// Holds the six settings in shared values, creates the settings file when it is missing, reads it
// once at start-up and writes it back once at exit. File problems are silent: the values in memory
// stay as they are.
class TSettingsStore {
 public:
  explicit TSettingsStore(std::string filePath = SettingsFilePath());

  const std::string& FilePath() const { return filePath_; }

  // Writes the default file when no file is at the path; an existing file is left as it is.
  void EnsureDefaultFile();
  // Reads all six values (a missing key or file reads as 0), then runs the loaded listeners.
  void LoadSettings();
  // Writes all six values into the file, keeping everything else in it.
  void SaveSettings();

  // Listeners run after each load, in the order they were added.
  void AddLoadedListener(std::function<void()> listener);

  int32_t Value(TSetting setting) const;
  void SetValue(TSetting setting, int32_t value);

 private:
  std::string filePath_;
  std::vector<SharedValue> values_;  // in the order of the settings table
  std::vector<std::function<void()>> loadedListeners_;
};

}  // namespace quillon
