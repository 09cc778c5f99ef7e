#include "settings/settings_store.h"

#include <filesystem>

#include "settings/file_text.h"
#include "settings/ini_document.h"
#include "shared/leading_integer.h"
#include "shared/program_folder.h"

namespace quillon {

namespace {

constexpr std::string_view kSection = "Optimization";

}  // namespace

const std::string_view DefaultSettingsText =
    "[Optimization]\r\n"
    "Crop=1\r\n"
    "Merge=1\r\n"
    "Cleanup=1\r\n"
    "ColorMap=1\r\n"
    "ColorReduction=2\r\n"
    "Timer=150\r\n";

const char* SettingName(TSetting setting) {
  switch (setting) {
    case TSetting::Crop:
      return "Crop";
    case TSetting::Merge:
      return "Merge";
    case TSetting::Cleanup:
      return "Cleanup";
    case TSetting::ColorMap:
      return "ColorMap";
    case TSetting::ColorReduction:
      return "ColorReduction";
    case TSetting::Timer:
      return "Timer";
  }
  return "";
}

std::string SettingsFilePath() {
  return ProgramFolder() + "Setings.ini";
}

// The values in memory before the file is read; loading replaces all of them.
TSettingsStore::TSettingsStore(std::string filePath)
    : filePath_(std::move(filePath)), values_{SharedValue("Crop", 1),
                                              SharedValue("Merge", 1),
                                              SharedValue("Cleanup", 1),
                                              SharedValue("ColorMap", 1),
                                              SharedValue("ColorReduction", 0),
                                              SharedValue("Timer", 150)} {}

void TSettingsStore::EnsureDefaultFile() {
  std::error_code error;
  if (std::filesystem::is_regular_file(filePath_, error)) return;
  ReplaceFileAtomically(filePath_, DefaultSettingsText);
}

void TSettingsStore::LoadSettings() {
  const TIniDocument document(ReadFileText(filePath_).value_or(""));
  for (TSetting setting : kAllSettings)
    SetValue(setting, LeadingInteger(document.Read(kSection, SettingName(setting)).value_or("")));
  for (const auto& listener : loadedListeners_) listener();
}

void TSettingsStore::SaveSettings() {
  const std::optional<std::string> text = ReadFileText(filePath_);
  // A file that is there but cannot be read is not replaced, or its other content would be lost.
  if (!text && PathExists(filePath_)) return;
  TIniDocument document(text.value_or(""));
  for (TSetting setting : kAllSettings)
    document.Write(kSection, SettingName(setting), std::to_string(Value(setting)));
  ReplaceFileAtomically(filePath_, document.Text());
}

void TSettingsStore::AddLoadedListener(std::function<void()> listener) {
  loadedListeners_.push_back(std::move(listener));
}

int32_t TSettingsStore::Value(TSetting setting) const {
  return values_[size_t(setting)].AsInt();
}

void TSettingsStore::SetValue(TSetting setting, int32_t value) {
  values_[size_t(setting)].Set(value);
}

}  // namespace quillon
