// Writes a few small spools with the recorder's own frame store into the folder given, as seeds
// for spool_fuzzer: both kinds of pixel, repeats, small and full changes, and one cut short.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "recording/frame_store.h"

using namespace quillon;

namespace {

void Store(const std::string& folder, const std::string& name, const TSpoolHeader& header,
           int frames, bool cut) {
  std::string path;
  {
    TFrameStore store(TSpoolFile::CreateNamed(folder), header,
                      {2, TFrameStore::TOverflow::Wait, std::chrono::milliseconds(1000)});
    std::vector<uint8_t> pixels(header.FrameBytes());
    const size_t row = size_t(header.Width) * size_t(BytesPerPixel(header.Kind));
    for (int i = 0; i < frames; ++i) {
      // Frame 1 repeats frame 0; later ones change a pixel or, every third, the whole picture.
      if (i > 1) pixels[size_t(i * 7) % pixels.size()] ^= uint8_t(i);
      if (i > 1 && i % 3 == 0)
        for (size_t p = 0; p < pixels.size(); ++p) pixels[p] = uint8_t(p * i);
      store.Add(pixels.data(), row, uint16_t(10 * i));
    }
    store.Close();
    path = store.File().Path();
  }
  if (cut) std::filesystem::resize_file(path, std::filesystem::file_size(path) - 5);
  std::filesystem::rename(path, folder + "/" + name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  std::filesystem::create_directories(folder);
  Store(folder, "halftone.spool", {8, 6, TPixelKind::Halftone8, 1700000000}, 5, false);
  Store(folder, "color.spool", {5, 4, TPixelKind::Color32, 1700000000}, 4, false);
  Store(folder, "single.spool", {1, 1, TPixelKind::Halftone8, 0}, 1, false);
  Store(folder, "cut.spool", {16, 3, TPixelKind::Halftone8, 1700000000}, 4, true);
  return 0;
}
