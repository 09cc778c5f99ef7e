/*
 * Writes, with giflib, an 89a GIF whose 256-entry global table begins with the given colours and
 * is black after them. A NETSCAPE2.0 block with a loop count of 0 follows, then one full-screen
 * image per colour, each filled with that colour's index.
 */
#include "support/giflib_writer.h"

#include <gif_lib.h>

#include <stdexcept>

namespace quillon::testing {

void WriteSolidFramesGif(const std::string& path, const std::vector<TRgb>& colors, int width,
                         int height, int delay) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) throw std::runtime_error("cannot create " + path);
  GifColorType table[256] = {};
  // Only the first 256 colours reach the table; the other entries stay zeroed.
  for (size_t i = 0; i < colors.size() && i < 256; ++i)
    table[i] = {colors[i].R, colors[i].G, colors[i].B};
  ColorMapObject* map = GifMakeMapObject(256, table);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  unsigned char loop[] = {1, 0, 0};
  EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
  EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
  EGifPutExtensionBlock(gif, 3, loop);
  EGifPutExtensionTrailer(gif);
  std::vector<GifPixelType> row(size_t(width), 0);
  for (size_t i = 0; i < colors.size(); ++i) {
    // The delay is stored low byte first in bytes 1 and 2 of the graphics control block; a delay
    // of 300 gives 0x2C, 0x01.
    unsigned char control[] = {0, uint8_t(delay & 0xFF), uint8_t(delay >> 8), 0};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    row.assign(size_t(width), GifPixelType(i));
    for (int y = 0; y < height; ++y) EGifPutLine(gif, row.data(), width);
  }
  GifFreeMapObject(map);
  EGifCloseFile(gif, &error);
}

}  // namespace quillon::testing
