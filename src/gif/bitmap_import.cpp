// Bitmaps become frames: indexed bitmaps keep their palette, others are reduced first.

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "gif/color_reduction.h"
#include "gif/dib.h"
#include "gif/gif_image.h"
#include "shared/bitmap.h"

namespace quillon {

namespace {

// A frame that belongs to no document imports with the settings of a new document.
const TGIFImage& SettingsOf(const TGIFImage* document) {
  static const TGIFImage defaults;
  return document ? *document : defaults;
}

void ImportIndexedRow(const uint8_t* in, uint8_t* out, int width, TPixelFormat format) {
  switch (format) {
    case TPixelFormat::Pf1:
      for (int x = 0; x < width; ++x) out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1;
      break;
    case TPixelFormat::Pf4:
      for (int x = 0; x < width; ++x) out[x] = (x & 1) ? in[x >> 1] & 0x0F : in[x >> 1] >> 4;
      break;
    default:
      std::copy_n(in, width, out);
      break;
  }
}

// 24-bit rows get a colour table of their own colours in order of first appearance. The last
// eight colours seen are kept with their indices, so runs and repeats skip the table search.
class TTrueColorImport {
 public:
  explicit TTrueColorImport(TGIFColorMap& table) : table_(table) {}

  void ImportRow(const uint8_t* in, uint8_t* out, int width) {
    for (int x = 0; x < width; ++x, in += 3) {
      // Blue, green, red bytes land in the red, green, blue places; swapped back at the end.
      const TGIFColor color = TGIFColor(in[0]) | TGIFColor(in[1]) << 8 | TGIFColor(in[2]) << 16;
      out[x] = uint8_t(IndexOf(color));
    }
  }

  void Finish() {
    for (int i = 0; i < table_.Count(); ++i) std::swap(table_[i].R, table_[i].B);
  }

 private:
  struct TSlot {
    bool Used = false;
    TGIFColor Color = 0;
    int Index = 0;
  };

  int IndexOf(TGIFColor color) {
    for (int k = 0; k < 8; ++k) {
      const TSlot& slot = slots_[(current_ - k) & 7];
      if (!slot.Used) break;
      if (slot.Color == color) {
        current_ = (current_ - k) & 7;
        return slot.Index;
      }
    }
    const int index = table_.EnsureColor(color);
    current_ = (current_ + 1) & 7;
    slots_[current_] = {true, color, index};
    return index;
  }

  TGIFColorMap& table_;
  std::array<TSlot, 8> slots_{};
  int current_ = 0;
};

}  // namespace

void TGIFSubImage::CopyFrom(const TBitmap& bitmap) {
  Reset();
  if (bitmap.IsEmpty()) return;
  // A frame's sides are 16-bit in the file.
  if (bitmap.Width() > 0xFFFF || bitmap.Height() > 0xFFFF)
    throw GIFException(TGifErrorKind::InvalidImageDimensions);
  SetWidth(bitmap.Width());
  SetHeight(bitmap.Height());

  TBitmap working;
  if (IsIndexed(bitmap.PixelFormat())) {
    working = bitmap;
  } else {
    const TGIFImage& settings = SettingsOf(Document());
    working = ReduceToPalette(bitmap, settings.ColorReduction, settings.DitherMode,
                              settings.ReductionBits);
    // Reduction modes that give no image (an unknown mode) leave nothing to import.
    if (working.IsEmpty()) throw GIFException(TGifErrorKind::UnsupportedReduction);
  }
  AllocatePixels();

  TProgressScope progress(Document(), gif_progress::kConverting);
  const TPixelFormat format =
      IsIndexed(working.PixelFormat()) ? working.PixelFormat() : TPixelFormat::Pf24;
  const TDIBReader reader(working, format);
  const int width = Width();
  const int height = Height();
  TTrueColorImport trueColor(LocalTable);
  if (format != TPixelFormat::Pf24) LocalTable.LoadPalette(working.Palette());
  for (int y = 0; y < height; ++y) {
    if ((y & 31) == 0) progress.Report(TProgressStage::Running, RoundedPercent(y, height));
    uint8_t* out = &Pixels[size_t(y) * size_t(width)];
    if (format == TPixelFormat::Pf24)
      trueColor.ImportRow(reader.Row(y), out, width);
    else
      ImportIndexedRow(reader.Row(y), out, width, format);
  }
  if (format == TPixelFormat::Pf24) trueColor.Finish();
  progress.Succeeded();
}

int TGIFImage::AddFrame(const TBitmap& bitmap) {
  auto frame = std::make_unique<TGIFSubImage>(this);
  try {
    frame->CopyFrom(bitmap);
  } catch (const GIFException& error) {
    throw error.AtFrame(Frames.Count());
  }
  return AddFrame(std::move(frame));
}

}  // namespace quillon
