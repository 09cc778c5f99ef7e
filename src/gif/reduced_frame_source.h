#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gif/color_lookup.h"
#include "gif/frame_source.h"
#include "gif/gif_types.h"
#include "gif/median_cut.h"

namespace quillon {

// The frames of a full-colour source reduced to one palette by a reduction mode, for the save:
//   Quantize: up to 256 colours built from the whole recording (its exact colours when it has
//     no more), QuantizeWindows: the same with 236 beside the 20 system colours;
//   None: as Quantize, and a frame of at most 256 colours that this palette does not hold
//     exactly gets a table of its own with its exact colours;
//   Monochrome, GrayScale, Netscape: their palette by luminance or channel levels;
//   the other modes: the nearest entry of their fixed palette (a number above QuantizeWindows
//   reads as Windows256).
// The built palettes weigh each colour by how long it is on screen plus a share for every time a
// pixel takes it, so what stays and what moves both get entries. A pixel whose colour did not
// change keeps the index it had in the frame before, so still areas stay still.
class TReducedFrameSource final : public TFrameSource {
 public:
  // `colors` gives 4 bytes a pixel and outlives this; it is read once here for a built palette,
  // with `progress` told the share read (0..100) after each frame. With `keepColors`,
  // FrameColors gives each frame's colours as read (a lossy save counts its error against them).
  // Throws GIFException for a source that is not full colour.
  TReducedFrameSource(TFrameSource& colors, TReductionMode mode,
                      const std::function<void(int percent)>& progress = {},
                      bool keepColors = false);
  ~TReducedFrameSource() override;

  int Width() const override { return colors_.Width(); }
  int Height() const override { return colors_.Height(); }
  size_t FrameCount() const override { return colors_.FrameCount(); }
  void Rewind() override;
  bool Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) override;
  bool NextView(std::span<const uint8_t>& pixels, uint16_t& delayCs) override;
  std::span<const TRgb> Palette() const override { return entries_; }
  std::span<const TRgb> FramePalette() const override;
  std::span<const uint8_t> FrameColors() const override;

 private:
  uint8_t Map(uint32_t color);
  // Maps with the entries of frame `frame`'s table from now on.
  void UseTable(size_t frame);

  TFrameSource& colors_;
  std::vector<TRgb> entries_;  // the recording's palette
  // Per frame with a table of its own (None only): its exact colours; empty for the others.
  std::vector<std::vector<TRgb>> frameEntries_;
  std::span<const TRgb> framePalette_;  // of the frame given last, when it has its own
  size_t next_ = 0;
  const std::vector<TRgb>* table_ = nullptr;  // what Map maps to now
  std::unique_ptr<TColorLookup> lookup_;      // a fixed mode's rule; the nearest entry without one
  std::unique_ptr<TNearestEntry> nearest_;
  // Colours already mapped: key colour + 1 (0 empty), by a hash of the colour.
  struct TCached {
    uint32_t Key = 0;
    uint8_t Index = 0;
  };
  std::vector<TCached> cache_;
  std::vector<uint8_t> previousColors_;  // the colours of the frame given last, as read
  std::vector<uint8_t> indices_;
  bool first_ = true;
  bool keepColors_ = false;
};

}  // namespace quillon
