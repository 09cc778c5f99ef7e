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
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;  // 0xAABBGGRR; see-through points are 0

  friend bool operator==(const RgbaCanvas&, const RgbaCanvas&) = default;
};

inline uint32_t Opaque(TRgb c) {
  return 0xFF000000u | c.R | c.G << 8 | uint32_t(c.B) << 16;
}

// One frame as giflib decodes it: colours of its own rectangle, -1 where transparent.
struct GiflibFrame {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int Disposal = 0;
  std::vector<int64_t> Colors;  // Opaque() values, or -1 for a transparent pixel
};

struct GiflibFile {
  bool Ok = false;
  int Width = 0, Height = 0;
  std::vector<GiflibFrame> Frames;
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
  file.Ok = true;
  file.Width = gif->SWidth;
  file.Height = gif->SHeight;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(gif, i, &control);
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    GiflibFrame frame;
    frame.Left = image.ImageDesc.Left;
    frame.Top = image.ImageDesc.Top;
    frame.Width = image.ImageDesc.Width;
    frame.Height = image.ImageDesc.Height;
    frame.Disposal = control.DisposalMode;
    for (int p = 0; p < frame.Width * frame.Height; ++p) {
      const int index = image.RasterBits[p];
      if (index == control.TransparentColor) {
        frame.Colors.push_back(-1);
      } else {
        const GifColorType c =
            map && index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
        frame.Colors.push_back(Opaque({c.Red, c.Green, c.Blue}));
      }
    }
    file.Frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &error);
  return file;
}

// Composes giflib's frames the common way: the canvas starts see-through, disposal 2 clears the
// frame's rectangle to see-through, 3 restores what was there before the frame, 0 and 1 keep it.
inline std::vector<RgbaCanvas> ComposeGiflibFrames(const GiflibFile& file) {
  std::vector<RgbaCanvas> out;
  RgbaCanvas canvas{file.Width, file.Height,
                    std::vector<uint32_t>(size_t(file.Width) * size_t(file.Height), 0)};
  auto eachPoint = [&](const GiflibFrame& f, auto&& action) {
    for (int y = 0; y < f.Height; ++y)
      for (int x = 0; x < f.Width; ++x) {
        const int cx = f.Left + x, cy = f.Top + y;
        if (cx < file.Width && cy < file.Height)
          action(canvas.Pixels[size_t(cy) * size_t(file.Width) + size_t(cx)],
                 f.Colors[size_t(y) * size_t(f.Width) + size_t(x)]);
      }
  };
  for (const GiflibFrame& frame : file.Frames) {
    const RgbaCanvas before = canvas;
    eachPoint(frame, [](uint32_t& point, int64_t color) {
      if (color >= 0) point = uint32_t(color);
    });
    out.push_back(canvas);
    if (frame.Disposal == DISPOSE_BACKGROUND)
      eachPoint(frame, [](uint32_t& point, int64_t) { point = 0; });
    else if (frame.Disposal == DISPOSE_PREVIOUS)
      canvas = before;
  }
  return out;
}

enum class PlayerOrder {
  Play,           // each frame from the one before
  SeekBackwards,  // from the last frame to the first, nothing kept for reuse
};

// Every frame as our player composes it, in frame order.
inline std::vector<RgbaCanvas> ComposeWithPlayer(const std::string& path,
                                                 PlayerOrder order = PlayerOrder::Play) {
  std::vector<RgbaCanvas> out;
  THIGif player(std::make_unique<TManualFrameTimer>());
  if (order == PlayerOrder::SeekBackwards) player.CacheBudget = 0;
  player.OnFrame = [&](const TBitmap&) {
    const TBitmap& picture = player.Composite();
    const TFrameMask* mask = player.CompositeMask();
    RgbaCanvas canvas{picture.Width(), picture.Height(), {}};
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x)
        canvas.Pixels.push_back(mask && mask->Get(x, y) ? 0 : Opaque(picture.PixelColor(x, y)));
    out.resize(std::max(out.size(), size_t(player.CurrentIndex()) + 1));
    out[size_t(player.CurrentIndex())] = std::move(canvas);
  };
  player.OpenFile(path);
  if (order == PlayerOrder::Play)
    for (int i = 1; i < player.FrameCount(); ++i) player.NextFrame();
  else
    for (int i = player.FrameCount() - 1; i >= 0; --i) player.SeekFrame(i);
  return out;
}

// Index and colours of the first point where two canvases differ, for failure messages.
inline std::string FirstDifference(const RgbaCanvas& ours, const RgbaCanvas& theirs) {
  if (ours.Width != theirs.Width || ours.Height != theirs.Height)
    return "size " + std::to_string(ours.Width) + "x" + std::to_string(ours.Height) + " vs " +
           std::to_string(theirs.Width) + "x" + std::to_string(theirs.Height);
  for (size_t i = 0; i < ours.Pixels.size(); ++i)
    if (ours.Pixels[i] != theirs.Pixels[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "at (%zu,%zu): ours %08x, theirs %08x",
                    i % size_t(ours.Width), i / size_t(ours.Width), ours.Pixels[i],
                    theirs.Pixels[i]);
      return text;
    }
  return "none";
}

}  // namespace quillon::testing
