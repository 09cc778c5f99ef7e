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
  int Width = 0;
  int Height = 0;
  int LocalTables = 0;                        // images with a colour table of their own
  int GlobalColors = 0;                       // 0 when there is no global table
  bool LoopsForever = false;                  // a NETSCAPE2.0 block with loop count 0
  int LoopBlocks = 0;                         // NETSCAPE2.0 blocks in the file
  std::vector<int> Delays;                    // hundredths of a second, one per image
  std::vector<int> Disposals;                 // the disposal method of each image
  std::vector<int> Areas;                     // width x height of each image
  std::vector<std::vector<uint32_t>> Frames;  // the screen after each image
  std::string Version;                        // "87a" or "89a"
};

// Throws std::runtime_error when giflib cannot read the file.
GiflibAnimation ReadWithGiflib(const std::string& path);

}  // namespace quillon::testing
