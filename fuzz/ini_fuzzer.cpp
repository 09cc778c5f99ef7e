// libFuzzer target: a settings file of any bytes, as the program reads it at start and writes it
// back at exit: the document keeps every byte, the six settings, the controls and the output
// steps read from it survive a save of the settings and a second load. Built by run.sh, outside
// the main build.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "settings/control_settings.h"
#include "settings/ini_document.h"
#include "settings/output_settings.h"
#include "settings/settings_store.h"

using namespace quillon;

namespace {

const std::string& InputPath() {
  static const std::string path = "/dev/shm/quillon_fuzz_" + std::to_string(getpid()) + ".ini";
  return path;
}

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", what);
  __builtin_trap();
}

std::vector<int32_t> Loaded() {
  TSettingsStore store(InputPath());
  store.LoadSettings();
  std::vector<int32_t> values;
  for (const TSettingEntry& entry : kSettingsTable) values.push_back(store.Value(entry.Setting));
  store.SaveSettings();
  return values;
}

bool operator==(const TControlSettings& a, const TControlSettings& b) {
  return a.StartStop == b.StartStop && a.PauseResume == b.PauseResume && a.Discard == b.Discard &&
         a.Countdown == b.Countdown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Check(TIniDocument(text).Text() == text, "the document keeps every byte");
  if (FILE* file = std::fopen(InputPath().c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  const TControlSettings controls = ReadControlSettings(InputPath());
  const TOutputSteps output = ReadOutputSettings(InputPath());
  // The first load's save writes the values it read; the second reads them back.
  const std::vector<int32_t> first = Loaded();
  Check(Loaded() == first, "the settings read back as saved");
  Check(ReadControlSettings(InputPath()) == controls, "a save keeps the controls");
  Check(ReadOutputSettings(InputPath()) == output, "a save keeps the output steps");
  return 0;
}
