// libFuzzer target: a recording's spool as the next start finds it after a crash: the recovery's
// look at it, every frame read back twice (as the save's passes read them), and for small
// pictures the save of it as a GIF. Inputs of odd length get their checksums made right first, so
// damage inside the records is reached and not only damage to a checksum. Built by run.sh,
// outside the main build.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording/recording_writer.h"
#include "recording/spool_reader.h"
#include "recording/spool_recovery.h"

using namespace quillon;

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    const std::string path = "/dev/shm/quillon_fuzz_spool_" + std::to_string(getpid());
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Sets the header's checksum and each record's two, walking the records by their payload sizes.
void FixChecksums(std::vector<uint8_t>& bytes) {
  if (bytes.size() < kSpoolHeaderSize) return;
  Put32(&bytes[28], Crc32({bytes.data(), 28}));
  for (size_t at = kSpoolHeaderSize; at + kRecordHeaderSize <= bytes.size();) {
    const size_t payload = at + kRecordHeaderSize;
    const size_t size =
        bytes[at + 28] | bytes[at + 29] << 8 | bytes[at + 30] << 16 | size_t(bytes[at + 31]) << 24;
    const size_t end = std::min(bytes.size(), payload + size);
    Put32(&bytes[at + 32], Crc32({bytes.data() + payload, end - payload}));
    Put32(&bytes[at + 36], Crc32({bytes.data() + at, 36}));
    at = payload + size;
  }
}

void ReadEveryFrame(int fd) {
  TSpoolReader reader(fd);
  // Pictures cost time in proportion to their size: large ones are only counted.
  if (reader.Header().FrameBytes() > (size_t(1) << 22)) return;
  std::vector<uint8_t> pixels;
  std::span<const uint8_t> view;
  uint16_t delayCs = 0;
  size_t count = 0;
  try {
    while (reader.Next(pixels, delayCs)) ++count;
  } catch (const std::runtime_error&) {
  }
  reader.Rewind();
  try {
    while (reader.NextView(view, delayCs)) --count;
  } catch (const std::runtime_error&) {
  }
  // Both passes end at the same frame.
  if (count != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  if (size % 2 == 1) FixChecksums(bytes);
  const std::string path = Folder() + "/.recording.spool";
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  const auto header = DecodeSpoolHeader(bytes);
  const bool small = header && int64_t(header->Width) * header->Height <= (1 << 14);
  RecoverLeftOverRecordings(
      Folder(), [](const TLeftOverRecording&) { return true; },
      [&](TSpoolFile spool) {
        ReadEveryFrame(spool.Fd());
        if (!small) return spool.Remove();
        TRecorderOptions options;
        options.Flags = TOptimizationFlags(size & 15);
        // A left-over spool is saved with the settings of the day, which may not be those it
        // was recorded with: any mode meets either kind of pixel.
        options.Reduction = TReductionMode(size % 9);
        options.CutStillEnds = size & 16;
        WriteRecording(spool, options, Folder() + "/out.gif");
      });
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(Folder(), error))
    std::filesystem::remove(entry.path(), error);
  return 0;
}
