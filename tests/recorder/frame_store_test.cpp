// The frame store: frames in, the same frames out of its spool, whatever happened to the file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "recording/frame_delta.h"
#include "recording/frame_store.h"
#include "recording/spool_reader.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

using Frame = std::vector<uint8_t>;

struct StoredFrame {
  Frame Pixels;
  uint16_t DelayCs = 0;
  friend bool operator==(const StoredFrame&, const StoredFrame&) = default;
};

// A frame of `width` x `height` pixels of `pixelBytes` bytes with every byte from a seed.
Frame Pattern(int width, int height, int pixelBytes, uint32_t seed) {
  Frame frame(size_t(width) * size_t(height) * size_t(pixelBytes));
  for (uint8_t& byte : frame) {
    seed = seed * 1664525u + 1013904223u;
    byte = uint8_t(seed >> 27);  // few values, like screen content
  }
  return frame;
}

void Paint(Frame& frame, int width, int pixelBytes, TPixelRect rect, uint8_t value) {
  for (int y = rect.Top; y < rect.Bottom; ++y)
    for (int x = rect.Left; x < rect.Right; ++x)
      for (int b = 0; b < pixelBytes; ++b)
        frame[(size_t(y) * size_t(width) + size_t(x)) * size_t(pixelBytes) + size_t(b)] = value;
}

// First frame, a repeat, small changes at the corners and in the middle, a full change, a change
// of one byte of the last pixel.
std::vector<StoredFrame> Recording(int width, int height, int pixelBytes) {
  std::vector<StoredFrame> frames;
  Frame frame = Pattern(width, height, pixelBytes, 1);
  frames.push_back({frame, 15});
  frames.push_back({frame, 15});
  Paint(frame, width, pixelBytes, {0, 0, 1, 1}, 200);
  frames.push_back({frame, 10});
  Paint(frame, width, pixelBytes, {width - 3, height - 2, width, height}, 201);
  frames.push_back({frame, 7});
  Paint(frame, width, pixelBytes,
        {width / 3, height / 3, width / 3 + width / 4, height / 3 + height / 5}, 9);
  frames.push_back({frame, 65535});
  frame = Pattern(width, height, pixelBytes, 2);
  frames.push_back({frame, 0});
  frame.back() ^= 1;
  frames.push_back({frame, 15});
  frames.push_back({frame, 15});
  return frames;
}

class FrameStoreTest : public ::testing::Test {
 protected:
  // Stores the frames in a named spool in the test folder and returns its path.
  std::string Store(const TSpoolHeader& header, const std::vector<StoredFrame>& frames) {
    TFrameStore store(TSpoolFile::CreateNamed(folder_.Path().string()), header,
                      {4, TFrameStore::TOverflow::Wait, std::chrono::milliseconds(1000)});
    const size_t rowBytes = size_t(header.Width) * size_t(BytesPerPixel(header.Kind));
    for (const StoredFrame& frame : frames)
      EXPECT_TRUE(store.Add(frame.Pixels.data(), rowBytes, frame.DelayCs));
    store.Close();
    EXPECT_EQ(store.Failure(), "");
    EXPECT_EQ(store.StoredFrames(), frames.size());
    EXPECT_EQ(store.SyncedFrames(), frames.size());
    return store.File().Path();
  }

  static std::vector<StoredFrame> ReadBack(const std::string& path) {
    std::optional<TSpoolFile> file = TSpoolFile::OpenLeftOver(path);
    if (!file) throw std::runtime_error("cannot open " + path);
    TSpoolReader reader(file->Fd());
    std::vector<StoredFrame> frames;
    StoredFrame frame;
    while (reader.Next(frame.Pixels, frame.DelayCs)) frames.push_back(frame);
    EXPECT_EQ(frames.size(), reader.FrameCount());
    // A second pass gives the same frames.
    reader.Rewind();
    for (const StoredFrame& first : frames) {
      EXPECT_TRUE(reader.Next(frame.Pixels, frame.DelayCs));
      EXPECT_TRUE(frame == first);
    }
    return frames;
  }

  TestFolder folder_{"quillon_store"};
};

class FrameStoreRoundTrip : public FrameStoreTest,
                            public ::testing::WithParamInterface<TPixelKind> {};

TEST_P(FrameStoreRoundTrip, GivesBackEveryFrameAndDelayExactly) {
  const TSpoolHeader header{37, 23, GetParam(), 1234567};
  const auto frames = Recording(header.Width, header.Height, BytesPerPixel(header.Kind));
  const std::string path = Store(header, frames);
  EXPECT_TRUE(ReadBack(path) == frames);

  std::optional<TSpoolFile> file = TSpoolFile::OpenLeftOver(path);
  ASSERT_TRUE(file);
  const TSpoolReader reader(file->Fd());
  EXPECT_EQ(reader.Header().Width, 37);
  EXPECT_EQ(reader.Header().Height, 23);
  EXPECT_EQ(reader.Header().Kind, GetParam());
  EXPECT_EQ(reader.Header().StartTime, 1234567);
  EXPECT_EQ(reader.CompleteSize(), fs::file_size(path));
}

INSTANTIATE_TEST_SUITE_P(, FrameStoreRoundTrip,
                         ::testing::Values(TPixelKind::Halftone8, TPixelKind::Color32),
                         [](const auto& info) {
                           return info.param == TPixelKind::Halftone8 ? "halftone8" : "color32";
                         });

// Memory and disk grow with what changes: a repeated 1080p frame costs a record header only.
TEST_F(FrameStoreTest, ARepeatedFrameTakesOnlyItsRecordHeader) {
  const TSpoolHeader header{1920, 1080, TPixelKind::Halftone8, 0};
  const Frame screen = Pattern(1920, 1080, 1, 5);
  const std::string path = Store(header, {{screen, 15}});
  const auto once = fs::file_size(path);
  fs::remove(path);
  const std::string twice = Store(header, std::vector<StoredFrame>(5, {screen, 15}));
  EXPECT_EQ(fs::file_size(twice), once + 4 * kRecordHeaderSize);
}

struct RectCase {
  const char* Name;
  int PixelBytes;
  TPixelRect Painted;  // empty: nothing changes
  TPixelRect Expected;
};

class ChangedRectCase : public ::testing::TestWithParam<RectCase> {};

TEST_P(ChangedRectCase, IsTheSmallestRectangleHoldingEveryChange) {
  const RectCase& c = GetParam();
  const Frame before = Pattern(10, 6, c.PixelBytes, 3);
  Frame after = before;
  if (!c.Painted.IsEmpty()) Paint(after, 10, c.PixelBytes, c.Painted, 255);
  EXPECT_EQ(ChangedRect(before.data(), after.data(), 10, 6, c.PixelBytes), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(, ChangedRectCase,
                         ::testing::Values(RectCase{"same", 1, {}, {}},
                                           RectCase{"top_left", 1, {0, 0, 1, 1}, {0, 0, 1, 1}},
                                           RectCase{
                                               "bottom_right", 4, {9, 5, 10, 6}, {9, 5, 10, 6}},
                                           RectCase{"whole", 4, {0, 0, 10, 6}, {0, 0, 10, 6}},
                                           RectCase{"middle", 1, {3, 2, 7, 5}, {3, 2, 7, 5}},
                                           RectCase{"column", 4, {6, 0, 7, 6}, {6, 0, 7, 6}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A change of the last byte of a pixel still counts the whole pixel.
TEST(ChangedRect, OneByteOfAWidePixelCountsThatPixel) {
  Frame before(10 * 2 * 4, 0), after = before;
  after[(1 * 10 + 4) * 4 + 3] = 1;
  after[(0 * 10 + 2) * 4 + 0] = 1;
  EXPECT_EQ(ChangedRect(before.data(), after.data(), 10, 2, 4), (TPixelRect{2, 0, 5, 2}));
}

// A spool cut anywhere (a kill, a power loss) reads back up to its last complete record; a
// damaged record ends it as well.
TEST_F(FrameStoreTest, ACutOrDamagedSpoolReadsBackUpToItsLastCompleteRecord) {
  const TSpoolHeader header{16, 9, TPixelKind::Halftone8, 0};
  const auto frames = Recording(16, 9, 1);
  const std::string path = Store(header, frames);
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});

  // Where each record ends: its payload size is the 32-bit number 28 bytes into its header.
  std::vector<size_t> ends = {kSpoolHeaderSize};
  while (ends.back() < bytes.size()) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + ends.back() + 28);
    ends.push_back(ends.back() + kRecordHeaderSize + (p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24));
  }
  ASSERT_EQ(ends.size(), frames.size() + 1);
  ASSERT_EQ(ends.back(), bytes.size());

  const std::string cut = (folder_ / "cut.spool").string();
  auto readPrefix = [&](const std::string& content) {
    std::ofstream(cut, std::ios::binary | std::ios::trunc)
        .write(content.data(), std::streamsize(content.size()));
    return ReadBack(cut);
  };
  for (size_t size = kSpoolHeaderSize; size <= bytes.size(); ++size) {
    const size_t complete =
        size_t(std::upper_bound(ends.begin(), ends.end(), size) - ends.begin()) - 1;
    const auto got = readPrefix(bytes.substr(0, size));
    ASSERT_EQ(got.size(), complete) << "cut at " << size;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), frames.begin())) << "cut at " << size;
  }
  // A flipped bit inside the payload of record 3, or in the header of record 5.
  for (const auto& [offset, kept] :
       {std::pair{ends[3] + kRecordHeaderSize + 2, size_t(3)}, std::pair{ends[5] + 9, size_t(5)}}) {
    std::string damaged = bytes;
    damaged[offset] = char(damaged[offset] ^ 0x10);
    EXPECT_EQ(readPrefix(damaged).size(), kept);
  }
  // Without a whole header there is no recording at all.
  std::ofstream(cut, std::ios::binary | std::ios::trunc).write(bytes.data(), kSpoolHeaderSize - 1);
  std::optional<TSpoolFile> shortFile = TSpoolFile::OpenLeftOver(cut);
  EXPECT_THROW(TSpoolReader{shortFile->Fd()}, std::runtime_error);
}

// Frames handed over faster than the worker stores them: in Drop mode the tick never waits, and
// a dropped frame's time goes to the frame before, so the recording keeps its length.
TEST_F(FrameStoreTest, DroppedFramesGiveTheirTimeToTheFrameBefore) {
  const TSpoolHeader header{640, 480, TPixelKind::Color32, 0};
  constexpr int kFrames = 60;
  std::vector<Frame> sent;
  for (int i = 0; i < kFrames; ++i) sent.push_back(Pattern(640, 480, 4, uint32_t(100 + i)));
  std::string path;
  size_t dropped = 0;
  {
    TFrameStore store(TSpoolFile::CreateNamed(folder_.Path().string()), header,
                      {1, TFrameStore::TOverflow::Drop, std::chrono::milliseconds(1000)});
    size_t accepted = 0;
    for (const Frame& frame : sent) accepted += store.Add(frame.data(), 640 * 4, 3) ? 1 : 0;
    store.Close();
    dropped = store.DroppedFrames();
    EXPECT_GT(dropped, 0u);  // copying a frame is far quicker than compressing it
    EXPECT_EQ(accepted + dropped, size_t(kFrames));
    EXPECT_EQ(store.StoredFrames(), accepted);
    path = store.File().Path();
  }
  const auto got = ReadBack(path);
  int total = 0;
  size_t next = 0;
  for (const StoredFrame& frame : got) {
    total += frame.DelayCs;
    while (next < sent.size() && sent[next] != frame.Pixels) ++next;
    ASSERT_LT(next, sent.size()) << "a stored frame that was not sent, or out of order";
    ++next;
  }
  EXPECT_EQ(total, 3 * kFrames);
  EXPECT_EQ(got.size() + dropped, size_t(kFrames));
  EXPECT_EQ(got.front().Pixels, sent.front());
}

}  // namespace
}  // namespace quillon::testing
