#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::testing {

// A GIF file as giflib sees it, with every frame composed onto the logical screen (disposal
// and transparency applied). Canvas pixels are 0xRRGGBB; a pixel no frame has drawn yet holds
// kUndrawn.
struct GiflibAnimation {
  static constexpr uint32_t kUndrawn = 0xFF000000u;
  int width = 0;
  int height = 0;
  int localTables = 0;                        // images with a colour table of their own
  int globalColors = 0;                       // 0 when there is no global table
  bool loopsForever = false;                  // a NETSCAPE2.0 block with loop count 0
  int loopBlocks = 0;                         // NETSCAPE2.0 blocks in the file
  std::vector<int> delays;                    // hundredths of a second, one per image
  std::vector<int> disposals;                 // the disposal method of each image
  std::vector<int> areas;                     // width x height of each image
  std::vector<std::vector<uint32_t>> frames;  // the screen after each image
  std::string version;                        // "87a" or "89a"
};

// Throws std::runtime_error when giflib cannot read the file.
GiflibAnimation ReadWithGiflib(const std::string& path);

}  // namespace quillon::testing
