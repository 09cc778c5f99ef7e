#include "player/playback_gif.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "gif_builder.h"

namespace quillon::testing {
namespace {

using testing::FourColors;
using testing::GifBuilder;
using testing::ImageOptions;

std::vector<TRgb> Row(const TBitmap& image, int y) {
  std::vector<TRgb> row;
  for (int x = 0; x < image.Width(); ++x) row.push_back(image.PixelColor(x, y));
  return row;
}

std::vector<TRgb> Pixels(const TBitmap& image) {
  std::vector<TRgb> all;
  for (int y = 0; y < image.Height(); ++y) {
    auto row = Row(image, y);
    all.insert(all.end(), row.begin(), row.end());
  }
  return all;
}

TPlaybackGif Parse(const std::vector<uint8_t>& bytes, bool useMasks = false) {
  TPlaybackGif gif;
  gif.UseMasks = useMasks;
  EXPECT_TRUE(gif.ParseGifData(bytes)) << GifErrorText(gif.Error());
  return gif;
}

TEST(PlaybackGif, ReadsScreenTableAndFramesLazily) {
  GifBuilder gif(5, 3, FourColors(), 2);
  gif.Control(1, 7).Image(1, 1, 2, 1, {1, 3});
  gif.Control(2, 4).Image(0, 0, 1, 1, {2});
  gif.Trailer();
  TPlaybackGif parsed = Parse(gif.Bytes());
  EXPECT_EQ(parsed.CanvasWidth, 5);
  EXPECT_EQ(parsed.CanvasHeight, 3);
  EXPECT_EQ(parsed.GlobalColors->Count, 4);
  EXPECT_EQ(parsed.BackgroundIndex, 2);
  EXPECT_EQ(parsed.BackgroundRgb(), testing::kGreen);
  ASSERT_EQ(parsed.FrameCount(), 2);
  EXPECT_EQ(parsed.CurrentIndex, 0);
  EXPECT_EQ(parsed.Frame(-1), nullptr);
  EXPECT_EQ(parsed.Frame(2), nullptr);

  TPlaybackFrame& first = *parsed.Frame(0);
  EXPECT_EQ(first.Left, 1);
  EXPECT_EQ(first.Top, 1);
  EXPECT_EQ(first.TableBits, 2);
  EXPECT_EQ(first.DelayMs, 70);
  EXPECT_EQ(first.Disposal, TDisposal::Keep);
  // Only the first frame is decoded by the parse; the rest wait until they are needed.
  EXPECT_TRUE(first.IsDecoded());
  EXPECT_FALSE(parsed.Frame(1)->IsDecoded());
  EXPECT_EQ(Pixels(first.Image()), (std::vector<TRgb>{testing::kRed, testing::kBlue}));
  EXPECT_EQ(Pixels(parsed.FrameImage(*parsed.Frame(1))), std::vector<TRgb>{testing::kGreen});
  EXPECT_EQ(parsed.Frame(1)->CodeData().front(), 2);
  EXPECT_EQ(parsed.Frame(1)->CodeData().back(), 0);
}

TEST(PlaybackGif, TimingAndTransparencyFromControlExtensions) {
  struct Control {
    int Disposal, Delay, Transparent;
  };
  struct Case {
    const char* Name;
    std::vector<Control> Controls;
    int DelayMs, Disposal, Slot;
  };
  const Case cases[] = {
      {"none", {}, 0, 0, -1},
      {"delay 0", {{0, 0, -1}}, 0, 0, -1},
      {"delay 1", {{1, 1, -1}}, 10, 1, -1},
      {"two: larger delay, second disposal", {{2, 9, -1}, {3, 4, -1}}, 90, 3, -1},
      {"transparent inside the table", {{0, 5, 3}}, 50, 0, 3},
      {"transparent equal to the table size", {{0, 5, 4}}, 50, 0, -1},
      {"transparent far beyond the table", {{0, 5, 200}}, 50, 0, -1},
      {"later control without transparency keeps the slot", {{0, 5, 1}, {2, 0, -1}}, 50, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GifBuilder gif(2, 1, FourColors());
    for (const Control& control : c.Controls)
      gif.Control(control.Disposal, control.Delay, control.Transparent);
    gif.Image(0, 0, 2, 1, {3, 0}).Trailer();
    TPlaybackGif parsed = Parse(gif.Bytes(), true);
    const TPlaybackFrame& frame = *parsed.Frame(0);
    EXPECT_EQ(frame.DelayMs, c.DelayMs);
    EXPECT_EQ(frame.Disposal, TDisposal(c.Disposal));
    EXPECT_EQ(frame.TransparentSlot, c.Slot);
    EXPECT_EQ(frame.HasTransparency, c.Slot >= 0);
    EXPECT_EQ(frame.HasMask(), c.Slot >= 0);
    EXPECT_EQ(parsed.FirstHasTransparency, c.Slot >= 0);
  }
}

TEST(PlaybackGif, MaskMarksTransparentPixels) {
  GifBuilder gif(3, 1, FourColors());
  gif.Control(0, 0, 2).Image(0, 0, 3, 1, {2, 1, 2});
  gif.Control(0, 0, 3).Image(0, 0, 3, 1, {0, 1, 2});
  TPlaybackGif parsed = Parse(gif.Trailer().Bytes(), true);
  const TPlaybackFrame& used = *parsed.Frame(0);
  ASSERT_TRUE(used.HasMask());
  EXPECT_TRUE(used.MaskUsed());
  EXPECT_TRUE(used.Mask().Get(0, 0));
  EXPECT_FALSE(used.Mask().Get(1, 0));
  EXPECT_TRUE(used.Mask().Get(2, 0));
  // A transparent slot that no pixel uses: a mask, but nothing in it.
  TPlaybackFrame& unused = *parsed.Frame(1);
  parsed.FrameImage(unused);
  EXPECT_TRUE(unused.HasMask());
  EXPECT_FALSE(unused.MaskUsed());

  TPlaybackGif noMasks = Parse(gif.Bytes(), false);
  EXPECT_FALSE(noMasks.Frame(0)->HasMask());
}

TEST(PlaybackGif, InterlacedImagesOfFewRowsDecodeEveryRow) {
  for (int height : {1, 2, 3, 5, 9, 17}) {
    SCOPED_TRACE(height);
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y) pixels.insert(pixels.end(), {uint8_t(y % 4), uint8_t(3)});
    GifBuilder gif(2, height, FourColors());
    ImageOptions options;
    options.Interlaced = true;
    gif.Image(0, 0, 2, height, pixels, options).Trailer();
    TPlaybackGif parsed = Parse(gif.Bytes());
    EXPECT_TRUE(parsed.Frame(0)->Interlaced);
    const TBitmap& image = parsed.FrameImage(*parsed.Frame(0));
    for (int y = 0; y < height; ++y)
      EXPECT_EQ(Row(image, y), (std::vector<TRgb>{FourColors()[size_t(y % 4)], testing::kBlue}))
          << "row " << y;
  }
}

TEST(PlaybackGif, TwoColorImageUsesItsTwoColors) {
  GifBuilder gif(4, 1);
  ImageOptions options;
  options.Local = {testing::kYellow, testing::kBlue};
  gif.Image(0, 0, 4, 1, {1, 0, 0, 1}, options).Trailer();
  TPlaybackGif parsed = Parse(gif.Bytes());
  EXPECT_EQ(parsed.Frame(0)->TableBits, 1);
  EXPECT_EQ(parsed.Frame(0)->CodeData().front(), 2);
  EXPECT_EQ(
      Pixels(parsed.FrameImage(*parsed.Frame(0))),
      (std::vector<TRgb>{testing::kBlue, testing::kYellow, testing::kYellow, testing::kBlue}));
}

TEST(PlaybackGif, DamagedImageDataDecodesWhatIsThere) {
  const std::vector<uint8_t> pixels = {3, 2, 1, 3, 2, 1};
  struct Case {
    const char* Name;
    int RootByte;  // replaces the stored root size when not 0
    size_t Cut;    // bytes dropped from the end of the file (the trailer included)
    std::vector<TRgb> Expected;
  };
  const TRgb k = testing::kBlack, r = testing::kRed, g = testing::kGreen, b = testing::kBlue;
  const Case cases[] = {
      {"complete", 0, 0, {b, g, r, b, g, r}},
      {"no trailer", 0, 1, {b, g, r, b, g, r}},
      {"no block terminator", 0, 2, {b, g, r, b, g, r}},
      // The last sub-block is announced longer than the file: it is not kept, the rest is index 0.
      {"cut inside the data", 0, 4, {k, k, k, k, k, k}},
      {"root size 1", 1, 0, {k, k, k, k, k, k}},
      {"root size 10", 10, 0, {k, k, k, k, k, k}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GifBuilder gif(3, 2, FourColors());
    std::vector<uint8_t> bytes = gif.Image(0, 0, 3, 2, pixels).Trailer().Bytes();
    const size_t rootAt = 6 + 7 + 4 * 3 + 10;  // header, screen, table, image descriptor
    ASSERT_EQ(bytes[rootAt], 2);
    if (c.RootByte) bytes[rootAt] = uint8_t(c.RootByte);
    bytes.resize(bytes.size() - c.Cut);
    TPlaybackGif parsed = Parse(bytes);
    ASSERT_EQ(parsed.FrameCount(), 1);
    EXPECT_EQ(Pixels(parsed.FrameImage(*parsed.Frame(0))), c.Expected);
  }
}

TEST(PlaybackGif, LzwCornerCases) {
  // Hand-packed 3-bit codes for a 2 x 2 image with 4 colours (clear 4, end 5).
  auto decode = [](std::vector<int> codes, std::vector<int> widths) {
    std::vector<uint8_t> packed;
    uint32_t buffer = 0;
    int bits = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
      buffer |= uint32_t(codes[i]) << bits;
      bits += widths[i];
      for (; bits >= 8; bits -= 8, buffer >>= 8) packed.push_back(uint8_t(buffer));
    }
    if (bits) packed.push_back(uint8_t(buffer));
    GifBuilder gif(2, 2, FourColors());
    std::vector<uint8_t> image = {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, uint8_t(packed.size())};
    image.insert(image.end(), packed.begin(), packed.end());
    image.insert(image.end(), {0, 0x3B});
    TPlaybackGif parsed = Parse(gif.Raw(image).Bytes());
    return Pixels(parsed.FrameImage(*parsed.Frame(0)));
  };
  const TRgb k = testing::kBlack, r = testing::kRed, g = testing::kGreen, b = testing::kBlue;
  // Code 6 before it is defined: the previous string plus its own first character.
  EXPECT_EQ(decode({4, 1, 6, 5}, {3, 3, 3, 3}), (std::vector<TRgb>{r, r, r, k}));
  // No clear code at the start.
  EXPECT_EQ(decode({2, 3, 6, 5}, {3, 3, 3, 4}), (std::vector<TRgb>{g, b, g, b}));
  // Two clear codes in a row, and pixels after the last row are dropped.
  EXPECT_EQ(decode({4, 4, 3, 3, 3, 6, 5}, {3, 3, 3, 3, 3, 4, 4}), (std::vector<TRgb>{b, b, b, b}));
  // An end code straight after the clear code leaves the frame at index 0.
  EXPECT_EQ(decode({4, 5, 2}, {3, 3, 3}), (std::vector<TRgb>{k, k, k, k}));
  // A first code that is not in the table stands for one pixel (masked to the table).
  EXPECT_EQ(decode({4, 7, 1, 5}, {3, 3, 3, 3}), (std::vector<TRgb>{b, r, k, k}));
}

// Code streams as a damaged or unusual encoder may write them: codes of the table and just past
// it, clear codes, an early end, runs that repeat. Codes go at the widths a decoder reads.
std::vector<uint8_t> RandomCodeData(std::mt19937& random, int rootBits, size_t codes) {
  const int clear = 1 << rootBits;
  std::vector<uint8_t> packed;
  uint32_t buffer = 0;
  int bits = 0, width = rootBits + 1, next = clear + 2;
  bool first = true;
  const auto put = [&](int code) {
    buffer |= uint32_t(code) << bits;
    for (bits += width; bits >= 8; bits -= 8, buffer >>= 8) packed.push_back(uint8_t(buffer));
  };
  for (size_t i = 0; i < codes; ++i) {
    const uint32_t pick = random() % 100;
    if (pick == 0) {
      put(clear);
      width = rootBits + 1, next = clear + 2, first = true;
      continue;
    }
    // Mostly recent codes, which make long strings; some just past the table.
    int code = pick < 60 ? std::max(clear + 2, next - 1 - int(random() % 8)) : int(random() % next);
    if (pick >= 97) code = next + int(random() % 2);
    if (code == clear || code == clear + 1) code = 0;
    code = std::min(code, (1 << width) - 1);
    put(code);
    if (first) {
      first = false;
    } else if (next < 4096 && ++next == 1 << width && width < 12) {
      ++width;
    }
  }
  if (bits > 0) packed.push_back(uint8_t(buffer));
  return testing::CodeBlocks(rootBits, packed);
}

// A frame whose rows lie whole on the screen decodes the way one cut at the screen's edge does.
TEST(PlaybackGif, WholeAndCutFramesDecodeAlike) {
  std::mt19937 random(11);
  std::vector<TRgb> colors(256);
  for (size_t i = 0; i < colors.size(); ++i) colors[i] = {uint8_t(i), uint8_t(i * 7), 0};
  for (const int width : {1, 7, 16, 33, 200})
    for (const int rootBits : {2, 5, 8})
      for (const size_t codes : {size_t(3), size_t(400), size_t(20000)}) {
        SCOPED_TRACE(::testing::Message() << width << " wide, root " << rootBits << ", " << codes);
        const int height = 40;
        std::vector<uint8_t> image = {0x2C, 0, 0, 0, 0, uint8_t(width), 0, height, 0, 0};
        const std::vector<uint8_t> data = RandomCodeData(random, rootBits, codes);
        image.insert(image.end(), data.begin(), data.end());
        image.push_back(0x3B);
        TPlaybackGif whole = Parse(GifBuilder(width + 1, height, colors).Raw(image).Bytes());
        TPlaybackGif cut = Parse(GifBuilder(width - 1, height, colors).Raw(image).Bytes());
        const TBitmap& all = whole.FrameImage(*whole.Frame(0));
        ASSERT_EQ(all.Width(), width);
        if (width == 1) continue;
        const TBitmap& part = cut.FrameImage(*cut.Frame(0));
        for (int y = 0; y < height; ++y)
          ASSERT_EQ(std::memcmp(all.Row(y), part.Row(y), size_t(width - 1)), 0) << "row " << y;
      }
}

TEST(PlaybackGif, ColorsOutsideTheTable) {
  // No table anywhere: the frame is black.
  GifBuilder noTable(2, 1);
  noTable.Image(0, 0, 2, 1, {1, 3}).Trailer();
  TPlaybackGif parsed = Parse(noTable.Bytes());
  EXPECT_EQ(parsed.Frame(0)->TableBits, 0);
  EXPECT_EQ(parsed.BackColor, kNoColor);
  EXPECT_EQ(Pixels(parsed.FrameImage(*parsed.Frame(0))),
            (std::vector<TRgb>{testing::kBlack, testing::kBlack}));

  // Pixel values above a 2-colour table are masked to it.
  GifBuilder small(3, 1, {testing::kYellow, testing::kBlue});
  ImageOptions options;
  options.RootBits = 3;
  small.Image(0, 0, 3, 1, {5, 6, 1}, options).Trailer();
  TPlaybackGif masked = Parse(small.Bytes());
  EXPECT_EQ(Pixels(masked.FrameImage(*masked.Frame(0))),
            (std::vector<TRgb>{testing::kBlue, testing::kYellow, testing::kBlue}));
}

TEST(PlaybackGif, BlockStructure) {
  const std::vector<uint8_t> comment = {0x21, 0xFE, 3, 'a', 'b', 'c', 0};
  const std::vector<uint8_t> unknown = {0x21, 0x99, 2, 1, 2, 1, 7, 0};
  const std::vector<uint8_t> netscape = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                         'E',  '2',  '.', '0', 3,   1,   0,   0,   0};
  const std::vector<uint8_t> plainText = {0x21, 0x01, 12, 0, 0, 0, 0,   8,   0, 8,
                                          0,    8,    8,  1, 0, 2, 'h', 'i', 0};
  GifBuilder gif(1, 1, FourColors());
  gif.Raw(netscape).Control(2, 50).Raw(plainText).Raw(comment).Raw(unknown);
  gif.Image(0, 0, 1, 1, {1});
  gif.Raw({0, 0});  // stray zero bytes after an image are skipped
  gif.Control(3, 5).Raw(comment).Image(0, 0, 1, 1, {2});
  gif.Raw({0x99}).Image(0, 0, 1, 1, {3}).Trailer();  // an unknown byte ends the parse
  TPlaybackGif parsed = Parse(gif.Bytes());
  ASSERT_EQ(parsed.FrameCount(), 2);
  // The control extension before the plain text belongs to the text.
  EXPECT_EQ(parsed.Frame(0)->DelayMs, 0);
  EXPECT_EQ(parsed.Frame(0)->Disposal, TDisposal::Unspecified);
  EXPECT_EQ(parsed.Frame(1)->DelayMs, 50);
  EXPECT_EQ(parsed.Frame(1)->Disposal, TDisposal::RestorePrevious);
  EXPECT_EQ(parsed.Error().Kind, TGifErrorKind::UnexpectedByte);
  EXPECT_EQ(parsed.Error().Frame, 2);
  EXPECT_EQ(parsed.Error().Detail.rfind("0x99 at offset ", 0), 0u);
}

TEST(PlaybackGif, SignatureAndEmptyFiles) {
  TPlaybackGif gif;
  EXPECT_TRUE(gif.ParseGifData({}));
  EXPECT_EQ(gif.FrameCount(), 0);
  EXPECT_EQ(gif.CurrentIndex, -1);

  GifBuilder old(1, 1, FourColors(), 0, "GIF87a");
  EXPECT_TRUE(gif.ParseGifData(old.Image(0, 0, 1, 1, {1}).Trailer().Bytes()));
  EXPECT_EQ(gif.FrameCount(), 1);

  for (const char* version : {"GIF88a", "gif89a", "PNG\r\n"}) {
    SCOPED_TRACE(version);
    GifBuilder bad(1, 1, FourColors(), 0, version);
    EXPECT_FALSE(gif.ParseGifData(bad.Image(0, 0, 1, 1, {1}).Trailer().Bytes()));
    EXPECT_EQ(gif.FrameCount(), 0);
    EXPECT_EQ(gif.CurrentIndex, -1);
    EXPECT_EQ(gif.CanvasWidth, 0);
    EXPECT_EQ(gif.Error().Kind, TGifErrorKind::NotAGif);
  }
  EXPECT_FALSE(gif.ParseGifData({'G', 'I', 'F'}));
  EXPECT_FALSE(gif.ParseGif("/nonexistent/file.gif"));
}

std::vector<uint8_t> SuiteFile(const std::string& name) {
  std::ifstream in(std::filesystem::path(QUILLON_TEST_DATA) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Damaged copies of the suites' files: what failed and where the frames stop.
TEST(PlaybackGif, DamagedFilesSayWhatFailedAndOnWhichFrame) {
  const std::string ancell = "ancell-gif-test-suite/test-suite/";
  const std::string peterdn = "peterdn-gif-test-suite/gifs/";
  const auto stray = [](std::vector<uint8_t>& bytes) { bytes.back() = 0x99; };
  const struct {
    std::string File;
    std::function<void(std::vector<uint8_t>&)> Damage;
    bool Parses;
    TGifErrorKind Kind;
    int Frame;
  } cases[] = {
      {ancell + "animation.gif", stray, true, TGifErrorKind::UnexpectedByte, 4},
      {peterdn + "animated_loop.gif", stray, true, TGifErrorKind::UnexpectedByte, 4},
      {ancell + "comment.gif", stray, true, TGifErrorKind::UnexpectedByte, 1},
      {ancell + "animation.gif", [](auto& bytes) { bytes[3] = '9'; }, false, TGifErrorKind::NotAGif,
       -1},
      {ancell + "animation.gif", [](auto& bytes) { bytes.resize(4); }, false,
       TGifErrorKind::NotAGif, -1},
      {ancell + "animation.gif",
       [](auto& bytes) { bytes[6] = bytes[7] = bytes[8] = bytes[9] = 0xFF; }, false,
       TGifErrorKind::CanvasTooLarge, -1},
      // Cut inside the second frame's data: the first frame plays, nothing is wrong with it.
      {ancell + "animation.gif", [](auto& bytes) { bytes.resize(bytes.size() / 2); }, true,
       TGifErrorKind::None, -1},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = SuiteFile(c.File);
    ASSERT_GT(bytes.size(), 13u) << c.File;
    c.Damage(bytes);
    TPlaybackGif gif;
    EXPECT_EQ(gif.ParseGifData(bytes), c.Parses) << c.File;
    EXPECT_EQ(gif.Error().Kind, c.Kind) << c.File;
    EXPECT_EQ(gif.Error().Frame, c.Frame) << c.File;
    EXPECT_EQ(gif.FrameCount(), c.Parses && c.Frame >= 0 ? c.Frame : gif.FrameCount()) << c.File;
  }
  TPlaybackGif missing;
  EXPECT_FALSE(missing.ParseGif("/nonexistent/file.gif"));
  EXPECT_EQ(missing.Error(), TGifError{TGifErrorKind::CannotRead});
}

TEST(PlaybackGif, HugeScreensAndFrames) {
  // A frame of 65535 x 65535 on a small screen: only the visible part is decoded.
  GifBuilder bigFrame(4, 2, FourColors());
  bigFrame.Image(2, 1, 65535, 65535, {1, 2, 3}).Trailer();
  TPlaybackGif parsed = Parse(bigFrame.Bytes());
  TPlaybackFrame& frame = *parsed.Frame(0);
  EXPECT_EQ(frame.Width, 65535);
  EXPECT_EQ(frame.ImageLeft(), 2);
  EXPECT_EQ(frame.ImageTop(), 1);
  EXPECT_EQ(Pixels(frame.Image()), (std::vector<TRgb>{testing::kRed, testing::kGreen}));

  // A frame wholly off the screen has nothing to show.
  GifBuilder offScreen(4, 2, FourColors());
  offScreen.Image(60000, 0, 10, 10, {1}).Trailer();
  TPlaybackGif off = Parse(offScreen.Bytes());
  EXPECT_TRUE(off.Frame(0)->Image().IsEmpty());

  // A 65535 x 65535 screen with frames is refused instead of allocating 12 GB per picture.
  GifBuilder bigScreen(65535, 65535, FourColors());
  bigScreen.Image(0, 0, 1, 1, {1}).Trailer();
  TPlaybackGif refused;
  EXPECT_FALSE(refused.ParseGifData(bigScreen.Bytes()));
  EXPECT_EQ(refused.FrameCount(), 0);
  EXPECT_EQ(refused.Error().Kind, TGifErrorKind::CanvasTooLarge);
  // Without frames there is nothing to allocate, so the file reads fine.
  GifBuilder emptyScreen(65535, 65535, FourColors());
  EXPECT_TRUE(refused.ParseGifData(emptyScreen.Trailer().Bytes()));
  EXPECT_EQ(refused.CanvasWidth, 65535);
}

TEST(PlaybackGif, DrawFrameKeepsTheTargetUnderTransparentPixels) {
  GifBuilder gif(3, 1, FourColors());
  gif.Control(0, 0, 0).Image(0, 0, 2, 1, {0, 2}).Trailer();
  TPlaybackGif parsed = Parse(gif.Bytes(), true);
  TBitmap target(3, 1);
  FillRect(target, 0, 0, 3, 1, testing::kYellow);
  parsed.DrawFrame(*parsed.Frame(0), target, 1, 0);
  EXPECT_EQ(Pixels(target),
            (std::vector<TRgb>{testing::kYellow, testing::kYellow, testing::kGreen}));
}

}  // namespace
}  // namespace quillon::testing
