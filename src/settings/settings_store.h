#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/shared_values.h"

namespace quillon {

// The six recorder settings, in the order they are read and written.
enum class TSetting { Crop, Merge, Cleanup, ColorMap, ColorReduction, Timer };

inline constexpr std::array<TSetting, 6> kAllSettings = {
    TSetting::Crop,     TSetting::Merge,          TSetting::Cleanup,
    TSetting::ColorMap, TSetting::ColorReduction, TSetting::Timer};

// The key in the settings file, which is also the name of the shared value.
const char* SettingName(TSetting setting);

// The content of a newly created settings file (85 bytes).
extern const std::string_view DefaultSettingsText;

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
  std::array<SharedValue, kAllSettings.size()> values_;
  std::vector<std::function<void()>> loadedListeners_;
};

}  // namespace quillon
