// The recording when an allocation fails: the recording stops with a message and the frames
// kept before are saved, whichever thread met the failure. This program replaces operator new
// with one that can be told to fail, so it is a program of its own.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>
#include <thread>

#include "recording/frame_store.h"
#include "recording/recorder.h"
#include "recording/spool_reader.h"
#include "shared/halftone_palette.h"
#include "support/giflib_frames.h"
#include "support/test_folder.h"

namespace {

// Allocations of at least this many bytes fail; on the test's own thread only when `gThisThread`,
// on the others only when `gOtherThreads`.
std::atomic<size_t> gFailFrom{SIZE_MAX};
std::atomic<bool> gThisThread{false}, gOtherThreads{false};
const std::thread::id gTestThread = std::this_thread::get_id();

bool AllocationFails(size_t size) {
  if (size < gFailFrom.load(std::memory_order_relaxed)) return false;
  return std::this_thread::get_id() == gTestThread ? gThisThread.load() : gOtherThreads.load();
}

}  // namespace

// The replacements pair malloc with free themselves; the compiler sees only free after new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  if (AllocationFails(size)) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, size_t) noexcept {
  std::free(memory);
}
#pragma GCC diagnostic pop

namespace quillon::testing {
namespace {

constexpr int kWidth = 64, kHeight = 48;

// Makes allocations fail from here to the end of the scope.
class TFailingAllocations {
 public:
  TFailingAllocations(size_t from, bool thisThread, bool otherThreads) {
    gThisThread = thisThread;
    gOtherThreads = otherThreads;
    gFailFrom = from;
  }
  ~TFailingAllocations() { gFailFrom = SIZE_MAX; }
};

// A halftone capture: a grey screen with a small square that moves a step each tick.
TBitmap Tick(int index) {
  TBitmap bitmap(kWidth, kHeight, TPixelFormat::Pf8);
  bitmap.SetPalette({HalftonePalette().begin(), HalftonePalette().end()});
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) bitmap.Row(y)[x] = 40;
  for (int y = 10; y < 16; ++y)
    for (int x = 4 * index; x < 4 * index + 6; ++x) bitmap.Row(y)[x] = 200;
  return bitmap;
}

// The capture side: the first frame's staging bitmap, or the second frame's copy for the store
// (the first frame's buffer is not free for reuse yet).
TEST(RecordingMemory, ACaptureWithoutMemoryStopsTheRecordingAndSavesTheFramesBefore) {
  for (const int before : {0, 1}) {
    SCOPED_TRACE(before);
    TestFolder folder("quillon_memory");
    TRecorder recorder;
    recorder.Options.OutputPath = (folder / "out.gif").string();
    recorder.SpoolFolder = folder.Path().string();
    recorder.DropFramesWhenBehind = false;
    std::vector<std::string> stops;
    recorder.OnMustStop = [&](const std::string& reason) { stops.push_back(reason); };
    for (int i = 0; i < before; ++i) recorder.AddCapturedFrame(Tick(i));
    const TBitmap next = Tick(before), later = Tick(before + 1);
    {
      TFailingAllocations failing(size_t(kWidth) * kHeight, true, false);
      recorder.AddCapturedFrame(next);
      recorder.AddCapturedFrame(later);  // ignored once stopped
    }
    EXPECT_EQ(stops, std::vector<std::string>{kNoMemoryToRecord});
    const TRecordingResult result = recorder.Finish();
    EXPECT_EQ(stops.size(), 1u);
    if (before == 0) {
      EXPECT_EQ(result.Outcome, TRecordingOutcome::NothingRecorded);
      continue;
    }
    ASSERT_EQ(result.Outcome, TRecordingOutcome::Saved) << result.Reason;
    EXPECT_EQ(ReadWithGiflib(result.Path).Frames.size(), size_t(before));
  }
}

// The store's worker thread: the frame it cannot compress stops the spool; the frames before it
// stay readable.
TEST(RecordingMemory, TheStoreWorkerWithoutMemoryStopsTheSpoolAndKeepsTheFramesBefore) {
  TestFolder folder("quillon_memory");
  const TSpoolHeader header{kWidth, kHeight, TPixelKind::Halftone8, 0};
  TFrameStore store(TSpoolFile::CreateNamed(folder.Path().string()), header,
                    {4, TFrameStore::TOverflow::Wait, std::chrono::milliseconds(1000)});
  const TBitmap first = Tick(0), second = Tick(1);
  ASSERT_TRUE(store.Add(first.Row(0), first.Stride(), 15));
  for (int waited = 0; store.StoredFrames() < 1 && waited < 10000; waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(store.StoredFrames(), 1u);
  {
    TFailingAllocations failing(1, false, true);
    EXPECT_TRUE(store.Add(second.Row(0), second.Stride(), 15));
    store.Close();
  }
  EXPECT_EQ(store.Failure(), kNoMemoryToRecord);
  EXPECT_EQ(store.StoredFrames(), 1u);
  EXPECT_FALSE(store.Add(second.Row(0), second.Stride(), 15));

  TSpoolReader reader(store.File().Fd());
  ASSERT_EQ(reader.FrameCount(), 1u);
  std::vector<uint8_t> pixels;
  uint16_t delay = 0;
  ASSERT_TRUE(reader.Next(pixels, delay));
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), first.Bits().begin()));
}

// The save: it fails with its reason and leaves the spool for the next start to save.
TEST(RecordingMemory, ASaveWithoutMemoryFailsAndKeepsTheSpool) {
  TestFolder folder("quillon_memory");
  TRecorder recorder;
  recorder.Options.OutputPath = (folder / "out.gif").string();
  recorder.SpoolFolder = folder.Path().string();
  recorder.DropFramesWhenBehind = false;
  for (int i = 0; i < 3; ++i) recorder.AddCapturedFrame(Tick(i));
  TRecordingResult result;
  {
    // The frames read back from the spool on the saving thread.
    TFailingAllocations failing(size_t(kWidth) * kHeight, true, false);
    result = recorder.Finish();
  }
  EXPECT_EQ(result.Outcome, TRecordingOutcome::Failed);
  EXPECT_EQ(result.Reason, "Not enough memory");
  EXPECT_FALSE(std::filesystem::exists(folder / "out.gif"));
  EXPECT_EQ(FindSpools(folder.Path().string()).size(), 1u);
}

// A damaged record header that claims a payload the file does not hold: the reader takes the
// record as cut short and does not ask for the memory the claim would need.
TEST(RecordingMemory, ARecordClaimingMorePayloadThanTheFileHoldsIsReadAsCut) {
  TestFolder folder("quillon_memory");
  const TSpoolHeader header{16384, 16384, TPixelKind::Halftone8, 0};
  TRecordHeader record;
  record.Changed = {0, 0, header.Width, header.Height};
  record.PayloadSize = uint32_t(header.FrameBytes());
  const std::string path = (folder / ".recording.spool").string();
  {
    const auto spoolHeader = EncodeSpoolHeader(header);
    const auto recordHeader = EncodeRecordHeader(record);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(spoolHeader.data()), kSpoolHeaderSize);
    out.write(reinterpret_cast<const char*>(recordHeader.data()), kRecordHeaderSize);
  }
  std::optional<TSpoolFile> file = TSpoolFile::OpenLeftOver(path);
  ASSERT_TRUE(file);
  TFailingAllocations failing(size_t(1) << 20, true, false);
  const TSpoolReader reader(file->Fd());
  EXPECT_EQ(reader.FrameCount(), 0u);
  EXPECT_FALSE(reader.Damaged());
  EXPECT_EQ(reader.CompleteSize(), kSpoolHeaderSize);
}

}  // namespace
}  // namespace quillon::testing
