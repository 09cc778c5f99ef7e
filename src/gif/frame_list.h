/*
 * Holds a fixed list of frames in memory and plays them back in order as a frame source. Add
 * appends a frame with its delay, while Next and NextView hand frames out from a cursor that
 * Rewind sets back to the first. Add does not check a frame's size against width, height and bytes
 * per pixel.
 */
#pragma once

#include <utility>
#include <vector>

#include "gif/frame_source.h"

namespace quillon {

// Frames held in memory, one byte a pixel (or four for full colour), in the order they were added.
class TFrameList : public TFrameSource {
 public:
  TFrameList(int width, int height, int bytesPerPixel = 1)
      : width_(width), height_(height), bytesPerPixel_(bytesPerPixel) {}

  void Add(std::vector<uint8_t> pixels, uint16_t delayCs) {
    frames_.push_back({std::move(pixels), delayCs});
  }

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  size_t FrameCount() const override { return frames_.size(); }
  int BytesPerPixel() const override { return bytesPerPixel_; }
  void Rewind() override { next_ = 0; }
  bool Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) override {
    if (next_ >= frames_.size()) return false;
    // Next copies the stored pixels, so the list keeps every frame for later rewinds.
    pixels = frames_[next_].first;
    delayCs = frames_[next_++].second;
    return true;
  }
  bool NextView(std::span<const uint8_t>& pixels, uint16_t& delayCs) override {
    if (next_ >= frames_.size()) return false;
    // NextView points into the stored frame instead of copying it.
    pixels = frames_[next_].first;
    delayCs = frames_[next_++].second;
    return true;
  }

 private:
  int width_, height_, bytesPerPixel_;
  std::vector<std::pair<std::vector<uint8_t>, uint16_t>> frames_;
  size_t next_ = 0;
};

}  // namespace quillon
