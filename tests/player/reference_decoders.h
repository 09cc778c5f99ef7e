#pragma once

// Frames of a GIF file as independent decoders see them, and as our player composes them, in one
// form that can be compared: RGBA canvases with every see-through point stored as 0.

#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "player/hi_gif.h"

namespace quillon::testing {

struct RgbaCanvas {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAABBGGRR; see-through points are 0

  friend bool operator==(const RgbaCanvas&, const RgbaCanvas&) = default;
};

inline uint32_t Opaque(TRgb c) {
  return 0xFF000000u | c.r | c.g << 8 | uint32_t(c.b) << 16;
}

// One frame as giflib decodes it: colours of its own rectangle, -1 where transparent.
struct GiflibFrame {
  int left = 0, top = 0, width = 0, height = 0;
  int disposal = 0;
  std::vector<int64_t> colors;  // Opaque() values, or -1 for a transparent pixel
};

struct GiflibFile {
  bool ok = false;
  int width = 0, height = 0;
  std::vector<GiflibFrame> frames;
};

inline GiflibFile DecodeWithGiflib(const std::string& path) {
  GiflibFile file;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return file;
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    return file;
  }
  file.ok = true;
  file.width = gif->SWidth;
  file.height = gif->SHeight;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(gif, i, &control);
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    GiflibFrame frame;
    frame.left = image.ImageDesc.Left;
    frame.top = image.ImageDesc.Top;
    frame.width = image.ImageDesc.Width;
    frame.height = image.ImageDesc.Height;
    frame.disposal = control.DisposalMode;
    for (int p = 0; p < frame.width * frame.height; ++p) {
      const int index = image.RasterBits[p];
      if (index == control.TransparentColor) {
        frame.colors.push_back(-1);
      } else {
        const GifColorType c =
            map && index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
        frame.colors.push_back(Opaque({c.Red, c.Green, c.Blue}));
      }
    }
    file.frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &error);
  return file;
}

// Composes giflib's frames the common way: the canvas starts see-through, disposal 2 clears the
// frame's rectangle to see-through, 3 restores what was there before the frame, 0 and 1 keep it.
inline std::vector<RgbaCanvas> ComposeGiflibFrames(const GiflibFile& file) {
  std::vector<RgbaCanvas> out;
  RgbaCanvas canvas{file.width, file.height,
                    std::vector<uint32_t>(size_t(file.width) * size_t(file.height), 0)};
  auto eachPoint = [&](const GiflibFrame& f, auto&& action) {
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        const int cx = f.left + x, cy = f.top + y;
        if (cx < file.width && cy < file.height)
          action(canvas.pixels[size_t(cy) * size_t(file.width) + size_t(cx)],
                 f.colors[size_t(y) * size_t(f.width) + size_t(x)]);
      }
  };
  for (const GiflibFrame& frame : file.frames) {
    const RgbaCanvas before = canvas;
    eachPoint(frame, [](uint32_t& point, int64_t color) {
      if (color >= 0) point = uint32_t(color);
    });
    out.push_back(canvas);
    if (frame.disposal == DISPOSE_BACKGROUND)
      eachPoint(frame, [](uint32_t& point, int64_t) { point = 0; });
    else if (frame.disposal == DISPOSE_PREVIOUS)
      canvas = before;
  }
  return out;
}

// Every frame as our player composes it.
inline std::vector<RgbaCanvas> ComposeWithPlayer(const std::string& path) {
  std::vector<RgbaCanvas> out;
  THIGif player(std::make_unique<TManualFrameTimer>());
  player.OnFrame = [&](const TBitmap*) {
    const TBitmap& picture = player.Composite();
    const TFrameMask* mask = player.CompositeMask();
    RgbaCanvas canvas{picture.Width(), picture.Height(), {}};
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x)
        canvas.pixels.push_back(mask && mask->Get(x, y) ? 0 : Opaque(picture.PixelColor(x, y)));
    out.push_back(std::move(canvas));
  };
  player.OpenFile(path);
  for (int i = 1; i < player.FrameCount(); ++i) player.NextFrame();
  return out;
}

// Index and colours of the first point where two canvases differ, for failure messages.
inline std::string FirstDifference(const RgbaCanvas& ours, const RgbaCanvas& theirs) {
  if (ours.width != theirs.width || ours.height != theirs.height)
    return "size " + std::to_string(ours.width) + "x" + std::to_string(ours.height) + " vs " +
           std::to_string(theirs.width) + "x" + std::to_string(theirs.height);
  for (size_t i = 0; i < ours.pixels.size(); ++i)
    if (ours.pixels[i] != theirs.pixels[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "at (%zu,%zu): ours %08x, theirs %08x",
                    i % size_t(ours.width), i / size_t(ours.width), ours.pixels[i],
                    theirs.pixels[i]);
      return text;
    }
  return "none";
}

}  // namespace quillon::testing
