/*
 * Chooses, once per process, the folder for settings and recordings and keeps it in a
 * function-local optional that SetProgramFolder may fill first. The executable's own folder wins
 * when it is writable and not a system install folder; otherwise a per-user data folder is created
 * and used.
 */
#include "shared/program_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace quillon {

namespace fs = std::filesystem;

namespace {

std::string WithSeparator(std::string folder) {
  // "/a" and "/a/" both give "/a/"; an empty folder gives "/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::optional<std::string>& Override() {
  static std::optional<std::string> folder;
  return folder;
}

std::string ExecutableFolder() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : exe.parent_path().string();
}

// The folders a package installs programs into: writable for root, yet no place for recordings.
bool IsSystemProgramFolder(const std::string& folder) {
  for (const char* system : {"/usr/bin", "/usr/local/bin", "/bin", "/usr/games", "/opt"})
    if (folder == system || folder.starts_with(std::string(system) + "/")) return true;
  return false;
}

}  // namespace

std::string ChooseProgramFolder(const std::string& executableFolder, const char* xdgDataHome,
                                const char* home) {
  if (!IsSystemProgramFolder(executableFolder) && access(executableFolder.c_str(), W_OK) == 0)
    return WithSeparator(executableFolder);
  std::string base;
  // A relative XDG_DATA_HOME is ignored; with no HOME either, the base is "/tmp/.local/share".
  if (xdgDataHome && *xdgDataHome == '/')
    base = xdgDataHome;
  else
    base = std::string(home && *home ? home : "/tmp") + "/.local/share";
  const std::string folder = WithSeparator(base + "/quillon");
  std::error_code error;
  // Creation errors are ignored, and the path is returned regardless.
  fs::create_directories(folder, error);
  return folder;
}

const std::string& ProgramFolder() {
  if (!Override())
    Override() =
        ChooseProgramFolder(ExecutableFolder(), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  return *Override();
}

void SetProgramFolder(const std::string& folder) {
  Override() = WithSeparator(folder);
}

}  // namespace quillon
