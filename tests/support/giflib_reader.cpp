/*
 * Decodes a GIF held in memory through giflib's callback reader and copies out the logical screen,
 * the global table and, for each image, its position, size, local table and raw colour indices,
 * with no compositing. ReadFromMemory serves giflib from a TSource cursor, and Table turns a
 * giflib colour map into a TRgb list. A failure is reported to the running gtest test as well as
 * through the return value.
 */
#include "support/giflib_reader.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>

namespace quillon::testing {

namespace {

// Data is not owned and must outlive the decoder; Position counts the bytes already handed to
// giflib.
struct TSource {
  const std::vector<uint8_t>* Data;
  size_t Position = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int count) {
  auto* source = static_cast<TSource*>(gif->UserData);
  // Clamped to the bytes left, so a short file gives a short read, and 0 at the end, instead of
  // reading past the vector.
  const size_t n = std::min(size_t(count), source->Data->size() - source->Position);
  std::memcpy(buffer, source->Data->data() + source->Position, n);
  source->Position += n;
  return int(n);
}

std::vector<TRgb> Table(const ColorMapObject* map) {
  std::vector<TRgb> table;
  // A null map, meaning no table, gives an empty list, which TDecodedFrame reads as "none".
  if (!map) return table;
  for (int i = 0; i < map->ColorCount; ++i)
    table.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  return table;
}

}  // namespace

bool DecodeWithGiflib(const std::vector<uint8_t>& file, TDecodedGif& result) {
  TSource source{&file};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, ReadFromMemory, &error);
  if (!gif) {
    ADD_FAILURE() << "giflib cannot open the file: " << GifErrorString(error);
    return false;
  }
  const bool ok = DGifSlurp(gif) == GIF_OK;
  if (!ok) {
    ADD_FAILURE() << "giflib cannot read the file: " << GifErrorString(gif->Error);
  } else {
    result.Width = gif->SWidth;
    result.Height = gif->SHeight;
    result.GlobalTable = Table(gif->SColorMap);
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      TDecodedFrame frame;
      frame.Left = image.ImageDesc.Left;
      frame.Top = image.ImageDesc.Top;
      frame.Width = image.ImageDesc.Width;
      frame.Height = image.ImageDesc.Height;
      frame.LocalTable = Table(image.ImageDesc.ColorMap);
      frame.Pixels.assign(image.RasterBits,
                          image.RasterBits + size_t(frame.Width) * size_t(frame.Height));
      result.Frames.push_back(std::move(frame));
    }
  }
  // Closed on both paths, and only after the copies above, because RasterBits and the colour maps
  // point into the giflib handle.
  DGifCloseFile(gif, &error);
  return ok;
}

}  // namespace quillon::testing
