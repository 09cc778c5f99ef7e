/*
 * Decodes a GIF with giflib and replays its frames onto a canvas of packed RGB values. For each
 * frame it records the delay, the disposal mode, the area and the composited picture. It also
 * records the header version, the size of the global table, the count of local tables and the
 * NETSCAPE2.0 loop blocks. After each frame is recorded, DISPOSE_PREVIOUS restores the canvas as
 * it was before that frame, DISPOSE_BACKGROUND marks the frame's rectangle kUndrawn, and any other
 * mode leaves the canvas as it is.
 */
#include "support/giflib_frames.h"

#include <gif_lib.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace quillon::testing {

namespace {

uint32_t Rgb(const GifColorType& c) {
  // For example, red 0x12, green 0x34 and blue 0x56 pack to 0x123456.
  return uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
}

void CountLoopBlocks(const ExtensionBlock* blocks, int count, GiflibAnimation& out) {
  for (int i = 0; i < count; ++i) {
    if (blocks[i].Function != APPLICATION_EXT_FUNC_CODE || blocks[i].ByteCount != 11 ||
        std::memcmp(blocks[i].Bytes, "NETSCAPE2.0", 11) != 0)
      continue;
    ++out.LoopBlocks;
    // The next sub-block holds 1 followed by a loop count in two bytes, where both bytes 0 means
    // loop forever. When there are several such blocks, LoopsForever keeps the value from the last
    // one.
    if (i + 1 < count && blocks[i + 1].ByteCount >= 3 && blocks[i + 1].Bytes[0] == 1)
      out.LoopsForever = blocks[i + 1].Bytes[1] == 0 && blocks[i + 1].Bytes[2] == 0;
  }
}

}  // namespace

GiflibAnimation ReadWithGiflib(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) throw std::runtime_error("giflib cannot open " + path);
  if (DGifSlurp(gif) != GIF_OK) {
    const std::string message = GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    throw std::runtime_error("giflib cannot read " + path + ": " + message);
  }
  GiflibAnimation out;
  out.Width = gif->SWidth;
  out.Height = gif->SHeight;
  out.GlobalColors = gif->SColorMap ? gif->SColorMap->ColorCount : 0;
  {
    std::ifstream file(path, std::ios::binary);
    char head[6] = {};
    file.read(head, 6);
    // Bytes 3 to 5 of the header follow "GIF", for example "89a".
    out.Version.assign(head + 3, 3);
  }
  std::vector<uint32_t> canvas(size_t(out.Width) * size_t(out.Height), GiflibAnimation::kUndrawn);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    CountLoopBlocks(image.ExtensionBlocks, image.ExtensionBlockCount, out);
    // The block starts with no disposal, a delay of 0 and no transparent index. The return value
    // of the next call is not checked.
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(gif, i, &control);
    out.Delays.push_back(control.DelayTime);
    out.Disposals.push_back(control.DisposalMode);
    out.Areas.push_back(image.ImageDesc.Width * image.ImageDesc.Height);
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    if (!map) throw std::runtime_error("image without colour table in " + path);
    const GifImageDesc& d = image.ImageDesc;
    if (d.ColorMap) ++out.LocalTables;
    // This copy of the canvas is what DISPOSE_PREVIOUS restores after the frame.
    const std::vector<uint32_t> before = canvas;
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        const int index = image.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)];
        // A transparent pixel leaves what is already on the canvas: an earlier frame's colour, or
        // kUndrawn.
        if (index == control.TransparentColor) continue;
        if (index >= map->ColorCount) throw std::runtime_error("index beyond table in " + path);
        const int sx = d.Left + x, sy = d.Top + y;
        // Pixels that fall outside the logical screen are dropped.
        if (sx < out.Width && sy < out.Height)
          canvas[size_t(sy) * size_t(out.Width) + size_t(sx)] = Rgb(map->Colors[index]);
      }
    // The frame is stored before disposal, so it is the picture as shown.
    out.Frames.push_back(canvas);
    if (control.DisposalMode == DISPOSE_PREVIOUS) {
      canvas = before;
    } else if (control.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = d.Top; y < d.Top + d.Height && y < out.Height; ++y)
        for (int x = d.Left; x < d.Left + d.Width && x < out.Width; ++x)
          canvas[size_t(y) * size_t(out.Width) + size_t(x)] = GiflibAnimation::kUndrawn;
    }
  }
  // Extension blocks after the last image are counted as well.
  CountLoopBlocks(gif->ExtensionBlocks, gif->ExtensionBlockCount, out);
  DGifCloseFile(gif, &error);
  return out;
}

}  // namespace quillon::testing
