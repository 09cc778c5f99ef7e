// The save of a recording: colour counts in a first pass over the frames, then each frame mapped,
// reduced to what changed, encoded on a few threads and written in order.

#include "gif/recording_save.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "gif/color_table_merge.h"
#include "gif/frame_change.h"
#include "gif/gif_image.h"
#include "gif/ordered_jobs.h"

namespace quillon {

namespace {

// Unchanged pixels become transparent in runs at least this long, and elsewhere where that lets
// the encoder's current string go on: shorter runs, as between the glyphs of text, are cheaper
// kept in their colour.
constexpr int kLongRun = 32;

// Frames waiting to be written, per thread.
constexpr size_t kQueuedPerThread = 2;

using TUses = std::array<int64_t, 256>;

// Counts pixels in four tables so that neighbouring equal pixels do not wait for each other.
class TUseCounter {
 public:
  void Count(const uint8_t* p, size_t count) {
    const size_t whole = count & ~size_t(3);
    for (size_t i = 0; i < whole; i += 4) {
      ++partial_[0][p[i]];
      ++partial_[1][p[i + 1]];
      ++partial_[2][p[i + 2]];
      ++partial_[3][p[i + 3]];
    }
    for (size_t i = whole; i < count; ++i) ++partial_[0][p[i]];
  }
  // Adds the counts, times `sign`, to `uses`.
  void AddTo(TUses& uses, int64_t sign) const {
    for (const auto& table : partial_)
      for (size_t i = 0; i < 256; ++i) uses[i] += sign * int64_t(table[i]);
  }

 private:
  // A frame has fewer than 2^32 pixels in each table.
  std::array<std::array<uint32_t, 256>, 4> partial_{};
};

// How the uses of the current picture differ from those of the previous one (all of them for the
// first picture), counted over the part of each row that changed; and whether none did.
struct TUseChange {
  TUses Change{};
  bool Unchanged = true;
  bool Whole = false;  // counted without a previous picture: the uses themselves
};

TUseChange UseChange(const std::vector<uint8_t>* previous, const std::vector<uint8_t>& current,
                     size_t rowLength) {
  TUseChange result;
  TUseCounter added, removed;
  if (!previous) {
    added.Count(current.data(), current.size());
    result.Unchanged = current.empty();
    result.Whole = true;
  }
  for (size_t at = 0; previous && at < current.size(); at += rowLength) {
    const uint8_t* before = previous->data() + at;
    const uint8_t* after = current.data() + at;
    size_t first = 0, end = rowLength;
    while (first < end && before[first] == after[first]) ++first;
    if (first == end) continue;
    while (before[end - 1] == after[end - 1]) --end;
    added.Count(after + first, end - first);
    removed.Count(before + first, end - first);
    result.Unchanged = false;
  }
  added.AddTo(result.Change, 1);
  removed.AddTo(result.Change, -1);
  return result;
}

// What the first pass learns of one frame.
struct TFramePlan {
  uint16_t Delay = 0;          // hundredths of a second, with the frames joined to it
  bool SameAsBefore = false;   // equal to the frame before it
  bool Joined = false;         // shown by lengthening the frame before it; not written
  std::vector<TGIFRgb> Local;  // the frame's own colours, written as its local table; or empty
};

// The mapping of a frame with a table of its own: its indices go into the file as they are.
const TColorIndexMap& IdentityMap() {
  static const TColorIndexMap identity = [] {
    TColorIndexMap map{};
    for (size_t i = 0; i < map.size(); ++i) map[i] = uint8_t(i);
    return map;
  }();
  return identity;
}

using TPicture = std::shared_ptr<const std::vector<uint8_t>>;

// A memory stream that gives up, with TOverBudget, once it holds more than `budget` bytes.
class TBudgetStream : public TMemoryStream {
 public:
  struct TOverBudget {};
  explicit TBudgetStream(size_t budget) : budget_(budget) {}
  size_t Write(const void* data, size_t count) override {
    if (Size() + count > budget_) throw TOverBudget{};
    return TMemoryStream::Write(data, count);
  }

 private:
  size_t budget_;
};

class TRecordingSave {
 public:
  TRecordingSave(TFrameSource& source, const TSaveOptions& options)
      : source_(source),
        options_(options),
        width_(source.Width()),
        height_(source.Height()),
        threads_(options.Threads > 0 ? options.Threads : DefaultJobThreads()) {
    if (width_ <= 0 || height_ <= 0 || width_ > 0xFFFF || height_ > 0xFFFF ||
        source.BytesPerPixel() != 1 || source.Palette().empty() || source.Palette().size() > 256)
      throw GIFException(gif_messages::kInvalidGifData);
  }

  void Write(TStream& stream) {
    Report(0);
    CountColors();
    PlanFrames();
    shell_.Header.SaveToStream(stream, Version());
    WriteFrames(stream);
    TGIFTrailer(&shell_).SaveToStream(stream);
    Report(100);
  }

 private:
  bool Has(TOptimizationFlags flag) const { return (options_.Flags & flag) != 0; }

  // Reads the next frame, checking its size; false after the last one.
  bool ReadFrame(std::vector<uint8_t>& pixels, uint16_t& delay) {
    if (!source_.Next(pixels, delay)) return false;
    if (pixels.size() != size_t(width_) * size_t(height_))
      throw GIFException(gif_messages::kInvalidGifData);
    return true;
  }

  // First pass: every frame's colour use, and which frames repeat the one before, counted by the
  // jobs.
  void CountColors() {
    source_.Rewind();
    TOrderedJobs<TUseChange> jobs(threads_);
    const std::span<const TGIFRgb> palette = source_.Palette();
    std::vector<uint16_t> delays;
    std::vector<std::vector<TGIFRgb>> locals;
    TUses uses{};
    static const TUses kUnused{};
    const size_t expected = std::max<size_t>(source_.FrameCount(), 1);
    const auto takeOldest = [&] {
      const TUseChange change = jobs.TakeOldest();
      std::vector<TGIFRgb> local = std::move(locals[plans_.size()]);
      // A frame with its own table counts nothing towards the global one.
      if (local.empty()) {
        if (change.Whole) uses.fill(0);
        for (size_t i = 0; i < uses.size(); ++i) uses[i] += change.Change[i];
        merge_.AddTable(palette, std::span(uses).first(palette.size()));
      } else {
        merge_.AddTable(local, std::span(kUnused).first(local.size()));
      }
      plans_.push_back(
          {delays[plans_.size()], !plans_.empty() && change.Unchanged, false, std::move(local)});
      Report(int(std::min(plans_.size(), expected) * 50 / expected));
    };
    std::vector<uint8_t> pixels;
    uint16_t delay = 0;
    TPicture previous;
    bool previousLocal = false;
    while (ReadFrame(pixels, delay)) {
      auto current = std::make_shared<const std::vector<uint8_t>>(std::move(pixels));
      const std::span<const TGIFRgb> local = source_.FramePalette();
      if (local.size() > 256) throw GIFException(gif_messages::kInvalidGifData);
      locals.emplace_back(local.begin(), local.end());
      delays.push_back(delay);
      // Indices into different tables cannot be compared.
      const bool comparable = local.empty() && !previousLocal;
      jobs.Add([previous = comparable ? previous : nullptr, current, rowLength = size_t(width_)] {
        return UseChange(previous.get(), *current, rowLength);
      });
      previous = std::move(current);
      previousLocal = !local.empty();
      while (jobs.Pending() > kQueuedPerThread * size_t(threads_)) takeOldest();
    }
    while (jobs.Pending() > 0) takeOldest();
    if (plans_.empty()) throw GIFException(gif_messages::kUnsupportedVersion);

    merge_.Run(false);
    TGIFColorMap& table = shell_.Header.GlobalTable;
    table.LoadRgbTriples(merge_.Colors(), int(merge_.Colors().size()));
    // A spare entry below the next power of two costs no byte: the table is padded with black
    // up to it anyway. Frames then need no search for a transparent index.
    if (Has(ooMerge) && table.Count() < (1 << table.IndexBits()))
      spareIndex_ = table.AppendColor(MakeGIFColor(0, 0, 0));
    table.SetSorted(true);
    shell_.SetScreenWidth(width_);
    shell_.SetScreenHeight(height_);
  }

  // A frame equal to the one before lengthens that one instead, while its delay still fits.
  void PlanFrames() {
    size_t shown = 0;
    for (size_t k = 0; k < plans_.size(); ++k) {
      TFramePlan& plan = plans_[k];
      if (Has(ooCrop) && plan.SameAsBefore && int(plans_[shown].Delay) + plan.Delay <= 0xFFFF) {
        plans_[shown].Delay = uint16_t(plans_[shown].Delay + plan.Delay);
        plan.Joined = true;
      } else {
        shown = k;
        ++written_;
      }
    }
  }

  // A single still picture needs no block of the newer version once the blocks that change
  // nothing are left out.
  int Version() const { return Has(ooCleanup) && written_ == 1 ? kGIF87a : kGIF89a; }

  // Second pass: frames encoded by the jobs, written in order.
  void WriteFrames(TStream& stream) {
    source_.Rewind();
    TOrderedJobs<std::shared_ptr<TMemoryStream>> jobs(threads_);
    size_t done = 0;
    const auto writeOldest = [&] {
      const std::shared_ptr<TMemoryStream> block = jobs.TakeOldest();
      stream.WriteChecked(block->Data().data(), block->Size());
      Report(50 + int(++done * 50 / written_));
    };
    std::vector<uint8_t> pixels;
    uint16_t delay = 0;
    TPicture previous;
    size_t k = 0;
    for (; ReadFrame(pixels, delay); ++k) {
      if (k >= plans_.size()) throw GIFException(gif_messages::kInvalidGifData);
      auto current = std::make_shared<const std::vector<uint8_t>>(std::move(pixels));
      if (!plans_[k].Joined)
        jobs.Add([this, k, previous, current] { return EncodeFrame(k, previous, current); });
      previous = std::move(current);
      while (jobs.Pending() > kQueuedPerThread * size_t(threads_)) writeOldest();
    }
    if (k != plans_.size()) throw GIFException(gif_messages::kInvalidGifData);
    while (jobs.Pending() > 0) writeOldest();
  }

  // One frame's blocks as they go into the file. Runs on a job thread: it only reads the save's
  // state and builds the frame in a document of its own.
  std::shared_ptr<TMemoryStream> EncodeFrame(size_t k, const TPicture& before,
                                             const TPicture& current) const {
    // A frame with its own table, or after one, is stored whole and opaque.
    const std::vector<TGIFRgb>& local = plans_[k].Local;
    const TPicture previous =
        local.empty() && k > 0 && plans_[k - 1].Local.empty() ? before : nullptr;
    const TPicturePair pictures{previous ? previous->data() : nullptr, current->data(), width_,
                                height_, local.empty() ? &merge_.Mapping(int(k)) : &IdentityMap()};
    TPixelRect rect{0, 0, width_, height_};
    if (previous && Has(ooCrop)) {
      rect = ChangedBounds(pictures);
      // A repeat that could not be joined: one pixel keeps its time.
      if (rect.IsEmpty()) rect = {0, 0, 1, 1};
    }

    TGIFImage document;
    document.Header.CopyFrom(shell_.Header);
    auto owned = std::make_unique<TGIFSubImage>(&document);
    TGIFSubImage& frame = *owned;
    document.AddFrame(std::move(owned));
    frame.Descriptor.Left = uint16_t(rect.Left);
    frame.Descriptor.Top = uint16_t(rect.Top);
    frame.Descriptor.Width = uint16_t(rect.Width());
    frame.Descriptor.Height = uint16_t(rect.Height());
    if (!local.empty()) frame.LocalTable.LoadRgbTriples(local, int(local.size()));

    // Two candidates: the transparent one is taken only when it is smaller than the opaque one,
    // whose encoding stops as soon as it is the larger.
    int transparent = -1;
    if (previous && Has(ooMerge)) {
      const int bits = frame.EffectiveColorMap().IndexBits();
      transparent = spareIndex_ >= 0 ? spareIndex_ : UnusedIndex(pictures, rect, 1 << bits);
    }
    TChangePixels change = ChangePixels(pictures, rect, transparent, kLongRun);
    std::vector<uint8_t> best;
    TMemoryStream bestData;
    if (transparent >= 0) {
      frame.EncodeData(bestData, change.Transparent, change.Others);
      best = std::move(change.Transparent);
    }
    TBudgetStream opaqueData(transparent >= 0 ? bestData.Size() : SIZE_MAX);
    try {
      frame.EncodeData(opaqueData, change.Opaque);
      best = std::move(change.Opaque);
      bestData = std::move(opaqueData);
      transparent = -1;
    } catch (const TBudgetStream::TOverBudget&) {
    }

    const uint16_t delay = plans_[k].Delay;
    if (k == 0 && !(Has(ooCleanup) && written_ == 1))
      frame.ExtList.Append(std::make_unique<TGIFAppExtNSLoop>(frame));
    const bool blockChangesNothing = written_ == 1 || delay == 0;
    if (!Has(ooCleanup) || !blockChangesNothing || transparent >= 0) {
      auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
      control->SetDelay(delay);
      frame.ExtList.Append(std::move(control));
      if (transparent >= 0) {
        frame.ControlExtension->MarkTransparent(true);
        frame.ControlExtension->UseTransparentIndex(transparent);
      }
    }
    frame.Pixels = std::move(best);
    auto block = std::make_shared<TMemoryStream>();
    frame.SaveToStream(*block, bestData);
    return block;
  }

  void Report(int percent) {
    if (percent == reported_) return;
    reported_ = percent;
    if (options_.Progress) options_.Progress(percent);
  }

  TFrameSource& source_;
  const TSaveOptions& options_;
  const int width_;
  const int height_;
  const int threads_;
  std::vector<TFramePlan> plans_;
  TColorTableMerge merge_;
  TGIFImage shell_;  // the global table and the logical screen
  int spareIndex_ = -1;
  size_t written_ = 0;
  int reported_ = -1;
};

}  // namespace

void SaveRecording(TFrameSource& source, const TSaveOptions& options, TStream& stream) {
  TRecordingSave(source, options).Write(stream);
}

void SaveRecording(TFrameSource& source, const TSaveOptions& options, const std::string& fileName) {
  WriteFileSafely(fileName, [&](TStream& stream) { SaveRecording(source, options, stream); });
}

}  // namespace quillon
