/*
 * Writes a trimmed GIF by copying the kept frames' compressed blocks instead of encoding them
 * again. The picture the player composed at the first kept frame is mapped back to global table
 * indices and encoded as one full-screen frame that stays; each later frame's control block,
 * descriptor, local table and code data are then written as the file held them, so they draw over
 * the same picture. Each check that could make the copy look different returns nothing before any
 * file is opened.
 */
#include "edit/trim_copy.h"

#include <unordered_map>
#include <vector>

#include "gif/gif_image.h"

namespace quillon {

namespace {

// How frame `index` is cleared away before the next, as the player decides it: a frame that gives
// none repeats the nearest earlier frame's choice, and with none at all the frame stays.
TDisposal Disposal(const TPlaybackGif& gif, size_t index) {
  // Walks back from `index` to 0; counting j down this way stops at 0 without wrapping round.
  for (size_t j = index + 1; j-- > 0;)
    if (gif.Frame(int(j))->Disposal != TDisposal::Unspecified) return gif.Frame(int(j))->Disposal;
  return TDisposal::Keep;
}

// The picture in indices of the global table, or nothing when it has a colour the table lacks.
std::optional<std::vector<uint8_t>> GlobalIndices(const TBitmap& picture,
                                                  const TColorTable& table) {
  std::unordered_map<uint32_t, uint8_t> index;
  // Filled from the top down, so a colour listed twice maps to its lowest index.
  for (int i = table.Count - 1; i >= 0; --i) {
    const TRgb& c = table.Entries[i];
    index[uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B] = uint8_t(i);
  }
  std::vector<uint8_t> indices;
  indices.reserve(size_t(picture.Width()) * size_t(picture.Height()));
  // Starts at a value no 24-bit colour takes, so the first pixel is always looked up.
  uint32_t last = 0xFFFFFFFF;
  uint8_t lastIndex = 0;
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* p = picture.Row(y);  // blue, green, red
    for (int x = 0; x < picture.Width(); ++x, p += 3) {
      const uint32_t color = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      // A run of one colour reuses the last lookup.
      if (color != last) {
        const auto found = index.find(color);
        if (found == index.end()) return std::nullopt;
        last = color;
        lastIndex = found->second;
      }
      indices.push_back(lastIndex);
    }
  }
  return indices;
}

// The fewest bits whose table holds `count` colours, at least 1: 2 gives 1, 3 gives 2, 256 gives
// 8.
int TableBits(int count) {
  int bits = 1;
  while ((1 << bits) < count) ++bits;
  return bits;
}

void WriteTable(TStream& stream, const TColorTable& table, int bits) {
  for (int i = 0; i < (1 << bits); ++i) {
    // Entries past the count pad the table to its full power of two with default colours.
    const TRgb c = i < table.Count ? table.Entries[i] : TRgb{};
    const uint8_t rgb[3] = {c.R, c.G, c.B};
    stream.WriteChecked(rgb, 3);
  }
}

void WriteControl(TStream& stream, int delayCs, TDisposal disposal, int transparent) {
  // The disposal's number goes in from bit 2 up and the transparency flag in bit 0; the delay is
  // written low byte first.
  const uint8_t flags = uint8_t(int(disposal) << 2 | (transparent >= 0 ? 1 : 0));
  const uint8_t block[] = {0x21,
                           0xF9,
                           4,
                           flags,
                           uint8_t(delayCs),
                           uint8_t(delayCs >> 8),
                           uint8_t(transparent >= 0 ? transparent : 0),
                           0};
  stream.WriteChecked(block, sizeof block);
}

void WriteDescriptor(TStream& stream, int left, int top, int width, int height, uint8_t flags) {
  stream.WriteByte(0x2C);
  for (const int value : {left, top, width, height}) stream.WriteWord(uint16_t(value));
  stream.WriteByte(flags);
}

// A frame's data as the file holds it, when it is whole: the minimum code size, the sub-blocks and
// their terminator.
bool Whole(std::span<const uint8_t> data) {
  // Starts past the minimum code size byte and jumps over each sub-block by its length byte; the
  // zero terminator must be the last byte. {8,2,a,b,0} is whole; {8,5,a} runs out.
  size_t at = 1;
  while (at < data.size()) {
    if (data[at] == 0) return at + 1 == data.size();
    at += size_t(data[at]) + 1;
  }
  return false;
}

}  // namespace

std::optional<std::string> TrimByCopying(TGifFrames& original, size_t first, size_t last,
                                         const std::string& output, TPublish publish) {
  const TPlaybackGif& gif = original.File();
  const TColorTable& global = *gif.GlobalColors;
  // The first frame must stay on screen when the next is drawn, since the later frames draw over
  // it; last below the frame count also keeps the frame lookups below in range.
  if (global.Count == 0 || last >= size_t(gif.FrameCount()) || first > last ||
      Disposal(gif, first) != TDisposal::Keep)
    return std::nullopt;
  // Frame `first` is encoded again, so only the later frames' data must be whole.
  for (size_t k = first + 1; k <= last; ++k)
    if (!Whole(gif.Frame(int(k))->CodeData())) return std::nullopt;
  bool uncovered = false;
  const TBitmap& picture = original.PictureAt(int(first), uncovered);
  // The written first frame has no transparency, so it cannot show points left uncovered.
  if (uncovered) return std::nullopt;
  const std::optional<std::vector<uint8_t>> indices = GlobalIndices(picture, global);
  if (!indices) return std::nullopt;

  const int bits = TableBits(global.Count);
  // The image object is set up only so its sub-image can encode the full-screen picture; the
  // file's blocks are written by hand below.
  TGIFImage shell;
  shell.Header.GlobalTable.LoadPalette(std::span(global.Entries).first(size_t(global.Count)));
  shell.SetScreenWidth(gif.CanvasWidth);
  shell.SetScreenHeight(gif.CanvasHeight);
  auto owned = std::make_unique<TGIFSubImage>(&shell);
  TGIFSubImage& whole = *owned;
  shell.AddFrame(std::move(owned));
  whole.Descriptor.Width = uint16_t(gif.CanvasWidth);
  whole.Descriptor.Height = uint16_t(gif.CanvasHeight);

  // The whole file is built in this callback, and WriteFileSafely's result is returned.
  return WriteFileSafely(
      output,
      [&](TStream& stream) {
        stream.WriteChecked("GIF89a", 6);
        stream.WriteWord(uint16_t(gif.CanvasWidth));
        stream.WriteWord(uint16_t(gif.CanvasHeight));
        // Global table present (0x80), colour resolution at its highest, and the table size as
        // bits minus 1.
        stream.WriteByte(uint8_t(0x80 | 7 << 4 | (bits - 1)));
        stream.WriteByte(uint8_t(gif.BackgroundIndex));
        // Pixel aspect ratio byte 0, which gives no ratio.
        stream.WriteByte(0);
        WriteTable(stream, global, bits);
        // The Netscape looping extension with a loop count of 0, which players take as looping for
        // ever.
        static const uint8_t kLoop[] = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                        'E',  '2',  '.', '0', 3,   1,   0,   0,   0};
        stream.WriteChecked(kLoop, sizeof kLoop);
        // The picture at the first frame kept, which stays under the next.
        WriteControl(stream, gif.Frame(int(first))->DelayMs / 10, TDisposal::Keep, -1);
        WriteDescriptor(stream, 0, 0, gif.CanvasWidth, gif.CanvasHeight, 0);
        whole.EncodeData(stream, *indices);
        for (size_t k = first + 1; k <= last; ++k) {
          const TPlaybackFrame& frame = *gif.Frame(int(k));
          WriteControl(stream, frame.DelayMs / 10, frame.Disposal,
                       frame.HasTransparency ? frame.TransparentSlot : -1);
          // A frame whose colours are not the global table keeps its local table and its size
          // bits.
          const bool local = frame.FrameColors != gif.GlobalColors;
          WriteDescriptor(
              stream, frame.Left, frame.Top, frame.Width, frame.Height,
              uint8_t((local ? 0x80 | (frame.TableBits - 1) : 0) | (frame.Interlaced ? 0x40 : 0)));
          if (local) WriteTable(stream, *frame.FrameColors, frame.TableBits);
          stream.WriteChecked(frame.CodeData().data(), frame.CodeData().size());
        }
        // The GIF trailer ends the file.
        stream.WriteByte(0x3B);
      },
      publish);
}

}  // namespace quillon
