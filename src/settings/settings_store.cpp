#include "settings/settings_store.h"

#include <filesystem>

#include "settings/file_text.h"
#include "settings/ini_document.h"
#include "shared/leading_integer.h"
#include "shared/program_folder.h"

namespace quillon {

std::string DefaultSettingsText() {
  std::string text = "[" + std::string(kSettingsSection) + "]\r\n";
  for (const TSettingEntry& entry : kSettingsTable)
    text += std::string(entry.Key) + "=" + std::to_string(entry.DefaultValue) + "\r\n";
  return text;
}

// The name's spelling is kept on purpose (docs/compatibility.md).
std::string SettingsFilePath() {
  return ProgramFolder() + "Setings.ini";
}

// The values in memory before the file is read are the defaults; loading replaces all of them.
TSettingsStore::TSettingsStore(std::string filePath) : filePath_(std::move(filePath)) {
  for (const TSettingEntry& entry : kSettingsTable)
    values_.emplace_back(std::string(entry.Key), entry.DefaultValue);
}

void TSettingsStore::EnsureDefaultFile() {
  std::error_code error;
  if (std::filesystem::is_regular_file(filePath_, error)) return;
  ReplaceFileAtomically(filePath_, DefaultSettingsText());
}

void TSettingsStore::LoadSettings() {
  const TIniDocument document(ReadFileText(filePath_).value_or(""));
  for (const TSettingEntry& entry : kSettingsTable)
    SetValue(entry.Setting,
             LeadingInteger(document.Read(kSettingsSection, entry.Key).value_or("")));
  for (const auto& listener : loadedListeners_) listener();
}

void TSettingsStore::SaveSettings() {
  const std::optional<std::string> text = ReadFileText(filePath_);
  // A file that is there but cannot be read is not replaced, or its other content would be lost.
  if (!text && PathExists(filePath_)) return;
  TIniDocument document(text.value_or(""));
  for (const TSettingEntry& entry : kSettingsTable)
    document.Write(kSettingsSection, entry.Key, std::to_string(Value(entry.Setting)));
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
