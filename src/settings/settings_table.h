#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "shared/frame_delay.h"

namespace quillon {

// The six recorder settings, in the order they are read and written.
enum class TSetting { Crop, Merge, Cleanup, ColorMap, ColorReduction, Timer };

enum class TSettingKind {
  Flag,           // an optimisation switch: 1 on, anything else off
  ReductionMode,  // a colour-reduction mode number
  Milliseconds,   // the capture period
};

// One setting: its key in the settings file (also the name of its shared value), what it holds,
// the value a new settings file gives it, and the range the program uses.
struct TSettingEntry {
  TSetting Setting;
  std::string_view Key;
  TSettingKind Kind;
  int32_t DefaultValue;
  int32_t Minimum;
  int32_t Maximum;
};

// The file's section that holds them.
inline constexpr std::string_view kSettingsSection = "Optimization";

// Every setting, in the order of TSetting. The settings file, the store, the settings window,
// the recorder and the toolbar all take names and defaults from here.
inline constexpr std::array<TSettingEntry, 6> kSettingsTable = {{
    {TSetting::Crop, "Crop", TSettingKind::Flag, 1, 0, 1},
    {TSetting::Merge, "Merge", TSettingKind::Flag, 1, 0, 1},
    {TSetting::Cleanup, "Cleanup", TSettingKind::Flag, 1, 0, 1},
    {TSetting::ColorMap, "ColorMap", TSettingKind::Flag, 1, 0, 1},
    {TSetting::ColorReduction, "ColorReduction", TSettingKind::ReductionMode, 2, 0, 8},
    // Under 10 ms (or 0 and below, as a hand-edited file may say) the capture timer would flood
    // the recording with frames.
    {TSetting::Timer, "Timer", TSettingKind::Milliseconds, kDefaultTimerMs, 10,
     std::numeric_limits<int32_t>::max()},
}};

constexpr const TSettingEntry& EntryOf(TSetting setting) {
  return kSettingsTable[size_t(setting)];
}

// The content of a newly created settings file: the section and every default (85 bytes).
std::string DefaultSettingsText();

}  // namespace quillon
