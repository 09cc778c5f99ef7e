/*
 * Checks that one THalftoneFrames object, reused across frames, gives the same halftone indices as
 * mapping every row afresh with MapRowToHalftone. The first test applies a series of edits to one
 * frame and, after each Map, compares every in-frame index with a whole mapping. The second test
 * checks that a change of size, or a Forget() call, makes Map redo the whole frame. Frames are
 * four bytes per pixel with padding at each row end, and index rows have a stride of their own.
 */
#include "shared/halftone_frames.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "shared/halftone_palette.h"

namespace quillon::testing {
namespace {

struct TFrame {
  int Width, Height;
  // RandomFrame makes this width * 4 + 8, so every row ends in 8 padding bytes.
  size_t Stride;  // bytes, with padding that must be ignored
  std::vector<uint8_t> Bgrx;

  uint8_t* Pixel(int x, int y) { return Bgrx.data() + size_t(y) * Stride + 4 * size_t(x); }
};

TFrame RandomFrame(int width, int height, std::mt19937& random) {
  // The padding bytes are filled with random values too, so any mapping that read them would
  // differ from the whole mapping.
  TFrame frame{width, height, size_t(width) * 4 + 8, {}};
  frame.Bgrx.resize(frame.Stride * size_t(height));
  for (auto& byte : frame.Bgrx) byte = uint8_t(random());
  return frame;
}

// This is the reference mapping: each row is mapped on its own, and index bytes past Width stay 0.
std::vector<uint8_t> WholeMapping(const TFrame& frame, size_t indexStride) {
  std::vector<uint8_t> indices(indexStride * size_t(frame.Height), 0);
  for (int y = 0; y < frame.Height; ++y)
    MapRowToHalftone(frame.Bgrx.data() + size_t(y) * frame.Stride,
                     indices.data() + size_t(y) * indexStride, size_t(frame.Width));
  return indices;
}

// Each step changes the frame (or not); after it, the incremental mapping must equal a whole one.
TEST(HalftoneFramesTest, EveryFrameMapsAsIfWhole) {
  std::mt19937 random(11);
  constexpr int kWidth = 37, kHeight = 9;
  // kIndexStride is 40 and kWidth is 37, so only the first 37 bytes of each index row are
  // compared.
  constexpr size_t kIndexStride = 40;
  TFrame frame = RandomFrame(kWidth, kHeight, random);
  const std::vector<std::function<void(TFrame&)>> steps = {
      [](TFrame&) {},
      [](TFrame& f) { f.Pixel(0, 0)[1] ^= 0x80; },
      [](TFrame& f) { f.Pixel(kWidth - 1, kHeight - 1)[2] ^= 0x80; },
      [](TFrame& f) { f.Pixel(17, 4)[0] ^= 0xFF; },
      [](TFrame& f) {
        f.Pixel(3, 2)[0] ^= 0x40;
        f.Pixel(30, 2)[1] ^= 0x40;
      },
      [&random](TFrame& f) {
        // This flips one random colour byte of every pixel in row 5, so a whole row changes at
        // once.
        for (int x = 0; x < kWidth; ++x) f.Pixel(x, 5)[random() % 3] ^= 0x33;
      },
      [&random](TFrame& f) { f = RandomFrame(kWidth, kHeight, random); },
      // Only the unused byte and the padding change: no index may move.
      [](TFrame& f) {
        f.Pixel(8, 8)[3] ^= 0xFF;
        // Bgrx[Stride - 1] is the last padding byte of row 0.
        f.Bgrx[f.Stride - 1] ^= 0xFF;
      },
  };
  // One object serves every step, so each Map after the first may reuse what it kept from the
  // frame before.
  THalftoneFrames frames;
  // The index buffer is also kept across steps, so Map must leave correct values where the frame
  // did not change.
  std::vector<uint8_t> indices(kIndexStride * kHeight, 0);
  for (size_t step = 0; step < steps.size(); ++step) {
    steps[step](frame);
    frames.Map(frame.Bgrx.data(), frame.Stride, kWidth, kHeight, indices.data(), kIndexStride);
    const std::vector<uint8_t> whole = WholeMapping(frame, kIndexStride);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        ASSERT_EQ(indices[size_t(y) * kIndexStride + size_t(x)],
                  whole[size_t(y) * kIndexStride + size_t(x)])
            << "step " << step << " at " << x << "," << y;
  }
}

// A new size, or indices overwritten elsewhere after Forget(), are mapped whole again.
TEST(HalftoneFramesTest, ANewSizeOrForgetMapsTheWholeFrame) {
  std::mt19937 random(5);
  THalftoneFrames frames;
  TFrame small = RandomFrame(8, 4, random);
  // 64 bytes hold both the 8x4 frame at stride 8 (32 bytes) and the 16x4 frame at stride 16 (64
  // bytes).
  std::vector<uint8_t> indices(64, 0);
  frames.Map(small.Bgrx.data(), small.Stride, 8, 4, indices.data(), 8);

  TFrame wider = RandomFrame(16, 4, random);
  frames.Map(wider.Bgrx.data(), wider.Stride, 16, 4, indices.data(), 16);
  EXPECT_EQ(std::vector<uint8_t>(indices.begin(), indices.begin() + 64), WholeMapping(wider, 16));

  // After this zeroing, the buffer no longer matches what the object last wrote, so only a whole
  // remap after Forget() restores the expected indices.
  std::fill(indices.begin(), indices.end(), uint8_t(0));
  frames.Forget();
  frames.Map(wider.Bgrx.data(), wider.Stride, 16, 4, indices.data(), 16);
  EXPECT_EQ(std::vector<uint8_t>(indices.begin(), indices.begin() + 64), WholeMapping(wider, 16));
}

}  // namespace
}  // namespace quillon::testing
