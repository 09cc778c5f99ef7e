// The save of a recording: colour counts in a first pass over the frames, then each frame mapped,
// reduced to what changed, encoded on a few threads and written in order.

#include "gif/recording_save.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "gif/captured_colors.h"
#include "gif/color_table_merge.h"
#include "gif/frame_change.h"
#include "gif/gif_image.h"
#include "gif/near_colors.h"
#include "gif/ordered_jobs.h"
#include "shared/frame_delay.h"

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
  // The indices counted at least once.
  std::bitset<256> Counted() const {
    std::bitset<256> counted;
    for (const auto& table : partial_)
      for (size_t i = 0; i < 256; ++i)
        if (table[i] != 0) counted.set(i);
    return counted;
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

using TPicture = std::shared_ptr<const std::vector<uint8_t>>;

// How the uses of the current picture differ from those of the previous one (all of them for the
// first picture), counted over the part of each row that changed; whether none did, and the
// bounds of what did.
struct TUseChange {
  TUses Change{};
  bool Unchanged = true;
  bool Whole = false;      // counted without a previous picture: the uses themselves
  TPixelRect Bounds;       // empty when counted without a previous picture
  std::bitset<256> Shown;  // the indices of the part that changed (of all of it, when whole)
  TPicture Current;
};

TUseChange UseChange(const TPicture& previous, const TPicture& current, int width) {
  TUseChange result;
  result.Current = current;
  TUseCounter added, removed;
  const std::vector<uint8_t>& pixels = *current;
  if (!previous) {
    added.Count(pixels.data(), pixels.size());
    result.Unchanged = pixels.empty();
    result.Whole = true;
  }
  const size_t rowLength = size_t(width);
  int left = width, right = 0, top = -1, bottom = 0;
  for (size_t at = 0, y = 0; previous && at < pixels.size(); at += rowLength, ++y) {
    const uint8_t* before = previous->data() + at;
    const uint8_t* after = pixels.data() + at;
    size_t first = 0, end = rowLength;
    while (first < end && before[first] == after[first]) ++first;
    if (first == end) continue;
    while (before[end - 1] == after[end - 1]) --end;
    added.Count(after + first, end - first);
    removed.Count(before + first, end - first);
    result.Unchanged = false;
    left = std::min(left, int(first));
    right = std::max(right, int(end));
    if (top < 0) top = int(y);
    bottom = int(y) + 1;
  }
  if (top >= 0) result.Bounds = {left, top, right, bottom};
  result.Shown = added.Counted();
  added.AddTo(result.Change, 1);
  removed.AddTo(result.Change, -1);
  return result;
}

// What the first pass learns of one frame.
struct TFramePlan {
  uint16_t Delay = 0;         // hundredths of a second, with the frames joined to it
  bool SameAsBefore = false;  // equal to the frame before it
  bool Joined = false;        // shown by lengthening the frame before it; not written
  std::vector<TRgb> Local;    // the frame's own colours, written as its local table; or empty
  TPixelRect Bounds;          // what differs from the frame before; empty when not compared
  std::bitset<256> Shown;     // the indices of the frame's change
  // RestorePrevious when the next frame shown puts back what this one covered.
  TDisposal Disposal = TDisposal::Unspecified;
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

// Chooses, as the first pass learns the frames in order, the frames whose area the next frame
// shown puts back exactly as it was before them: such a frame is disposed of by restoring the
// previous picture, so the next one stores only its own changes. Typical: a caret or a tooltip
// that shows for one frame.
class TRestoreChoice {
 public:
  explicit TRestoreChoice(int width) : width_(width) {}

  // Learns the newest plan, whose change from the frame before is `change`.
  void Next(std::vector<TFramePlan>& plans, const TUseChange& change) {
    const size_t k = plans.size() - 1;
    const TPicture previous = std::exchange(last_, change.Current);
    // A repeat is joined to the candidate (or, too long to join, drawn over whatever it left).
    if (plans[k].SameAsBefore) return;
    const bool compared = !plans[k].Bounds.IsEmpty();
    if (compared && candidate_ &&
        EqualInside(*before_, *last_, width_, plans[*candidate_].Bounds)) {
      plans[*candidate_].Disposal = TDisposal::RestorePrevious;
      // This frame is drawn over an older picture than the one before it: no candidate itself.
      candidate_.reset();
    } else if (compared) {
      candidate_ = k;
      before_ = previous;
    } else {
      candidate_.reset();
    }
  }

 private:
  const int width_;
  std::optional<size_t> candidate_;  // the last frame shown, drawn over `before_`
  TPicture before_;
  TPicture last_;  // the newest frame's picture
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
      throw GIFException(TGifErrorKind::InvalidGifData);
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

  // Reads frame `frame`, checking its size; false after the last one. Stops a cancelled save.
  bool ReadFrame(size_t frame, std::vector<uint8_t>& pixels, uint16_t& delay) {
    if (options_.Cancel && options_.Cancel->load(std::memory_order_relaxed)) throw TSaveCancelled{};
    if (!source_.Next(pixels, delay)) return false;
    if (const size_t expected = size_t(width_) * size_t(height_); pixels.size() != expected)
      throw GIFException(TGifErrorKind::InvalidGifData, int(frame),
                         std::to_string(pixels.size()) + " pixels where the recording's size has " +
                             std::to_string(expected));
    return true;
  }

  // First pass: every frame's colour use, and which frames repeat the one before, counted by the
  // jobs.
  void CountColors() {
    source_.Rewind();
    TOrderedJobs<TUseChange> jobs(threads_);
    const std::span<const TRgb> palette = source_.Palette();
    std::vector<uint16_t> delays;
    std::vector<std::vector<TRgb>> locals;
    TUses uses{};
    static const TUses kUnused{};
    const size_t expected = std::max<size_t>(source_.FrameCount(), 1);
    TRestoreChoice restore(width_);
    const auto takeOldest = [&] {
      const TUseChange change = jobs.TakeOldest();
      std::vector<TRgb> local = std::move(locals[plans_.size()]);
      // A frame with its own table counts nothing towards the global one.
      if (local.empty()) {
        if (change.Whole) uses.fill(0);
        for (size_t i = 0; i < uses.size(); ++i) uses[i] += change.Change[i];
        merge_.AddTable(palette, std::span(uses).first(palette.size()));
      } else {
        merge_.AddTable(local, std::span(kUnused).first(local.size()));
      }
      plans_.push_back({delays[plans_.size()], !plans_.empty() && change.Unchanged, false,
                        std::move(local), change.Bounds, change.Shown});
      if (Has(ooCrop)) restore.Next(plans_, change);
      Report(int(std::min(plans_.size(), expected) * 50 / expected));
    };
    std::vector<uint8_t> pixels;
    uint16_t delay = 0;
    TPicture previous;
    bool previousLocal = false;
    while (ReadFrame(locals.size(), pixels, delay)) {
      auto current = std::make_shared<const std::vector<uint8_t>>(std::move(pixels));
      const std::span<const TRgb> local = source_.FramePalette();
      if (local.size() > 256)
        throw GIFException(TGifErrorKind::InvalidGifData, int(locals.size()),
                           std::to_string(local.size()) + " colours in its table");
      locals.emplace_back(local.begin(), local.end());
      delays.push_back(delay);
      // Indices into different tables cannot be compared.
      const bool comparable = local.empty() && !previousLocal;
      jobs.Add([previous = comparable ? previous : nullptr, current, width = width_] {
        return UseChange(previous, current, width);
      });
      previous = std::move(current);
      previousLocal = !local.empty();
      while (jobs.Pending() > kQueuedPerThread * size_t(threads_)) takeOldest();
    }
    while (jobs.Pending() > 0) takeOldest();
    if (plans_.empty()) throw GIFException(TGifErrorKind::NoFrames);

    merge_.Run();
    TGIFColorMap& table = shell_.Header.GlobalTable;
    table.LoadPalette(OrderedColors());
    // A spare entry below the next power of two costs no byte: the table is padded with black
    // up to it anyway. Every frame then has an index to spare for transparency.
    if (Has(ooMerge) && table.Count() < (1 << table.IndexBits()))
      table.AppendColor(MakeGIFColor(0, 0, 0));
    table.SetSorted(true);
    shell_.SetScreenWidth(width_);
    shell_.SetScreenHeight(height_);
  }

  // The merged table and each frame's mapping into it. Where frames store only what changed,
  // the entries that the changes of more frames show come first: a frame's codes start as narrow
  // as its largest index allows, so the frames that show few colours (text, a cursor) start
  // narrower.
  std::vector<TRgb> OrderedColors() {
    const std::span<const TRgb> merged = merge_.Colors();
    std::vector<int> frames(merged.size());
    for (size_t k = 0; k < plans_.size() && Has(ooCrop); ++k) {
      if (!plans_[k].Local.empty()) continue;
      const TColorIndexMap& map = merge_.Mapping(int(k));
      std::bitset<256> shown;
      for (size_t index = 0; index < 256; ++index)
        if (plans_[k].Shown[index]) shown.set(map[index]);
      for (size_t entry = 0; entry < merged.size(); ++entry) frames[entry] += shown[entry];
    }
    std::vector<uint8_t> order(merged.size());
    std::iota(order.begin(), order.end(), 0);
    // Ties keep the order by use.
    std::sort(order.begin(), order.end(), [&](uint8_t a, uint8_t b) {
      return frames[a] != frames[b] ? frames[a] > frames[b] : a < b;
    });
    std::vector<TRgb> colors(merged.size());
    TColorIndexMap moved{};
    for (size_t i = 0; i < order.size(); ++i) {
      colors[i] = merged[order[i]];
      moved[order[i]] = uint8_t(i);
    }
    maps_.resize(plans_.size());
    for (size_t k = 0; k < plans_.size(); ++k) {
      if (!plans_[k].Local.empty()) continue;
      const TColorIndexMap& map = merge_.Mapping(int(k));
      for (size_t index = 0; index < 256; ++index) maps_[k][index] = moved[map[index]];
    }
    return colors;
  }

  // A frame equal to the one before lengthens that one instead, while its delay still fits.
  // Once a frame is restored, the frames after it say that they stay: some players take a frame
  // that gives no disposal to repeat the choice of the one before.
  void PlanFrames() {
    size_t shown = 0;
    bool restored = false;
    for (size_t k = 0; k < plans_.size(); ++k) {
      TFramePlan& plan = plans_[k];
      if (restored && plan.Disposal == TDisposal::Unspecified) plan.Disposal = TDisposal::Keep;
      restored = restored || plan.Disposal == TDisposal::RestorePrevious;
      if (Has(ooCrop) && plan.SameAsBefore && plans_[shown].Delay + plan.Delay <= kLongestDelayCs) {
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
    TPicture canvas;            // what the screen holds when the next frame is drawn
    bool canvasIsLast = false;  // the canvas is the last frame's picture
    size_t k = 0;
    for (; ReadFrame(k, pixels, delay); ++k) {
      if (k >= plans_.size())
        throw GIFException(TGifErrorKind::InvalidGifData, int(k),
                           "a frame more than the first reading found");
      auto current = std::make_shared<const std::vector<uint8_t>>(std::move(pixels));
      const TFramePlan& plan = plans_[k];
      if (!plan.Joined) {
        const std::shared_ptr<const TCapturedColors> captured =
            Captured(plan, canvas && canvasIsLast);
        jobs.Add([this, k, canvas, canvasIsLast, current, captured] {
          return EncodeFrame(k, canvas, canvasIsLast, current, captured.get());
        });
      }
      // A joined frame only lengthens the one before; a restored frame leaves the canvas as it
      // found it.
      canvasIsLast = plan.Joined ? canvasIsLast : plan.Disposal != TDisposal::RestorePrevious;
      if (canvasIsLast) canvas = std::move(current);
      while (jobs.Pending() > kQueuedPerThread * size_t(threads_)) writeOldest();
    }
    if (k != plans_.size())
      throw GIFException(TGifErrorKind::InvalidGifData, int(k),
                         "the frames end before the " + std::to_string(plans_.size()) +
                             " the first reading found");
    while (jobs.Pending() > 0) writeOldest();
  }

  // For a lossy save, the colours the frame just read was captured in, where the source keeps
  // them: only what changed since the canvas when the first pass measured that against it (the
  // part the frame then stores), else the whole picture.
  std::shared_ptr<const TCapturedColors> Captured(const TFramePlan& plan, bool overLast) const {
    const std::span<const uint8_t> colors = source_.FrameColors();
    if (options_.Lossy <= 0 || colors.empty()) return nullptr;
    const bool changeKnown = overLast && Has(ooCrop) && !plan.Bounds.IsEmpty();
    return std::make_shared<const TCapturedColors>(
        colors, width_, changeKnown ? plan.Bounds : TPixelRect{0, 0, width_, height_});
  }

  // One frame's blocks as they go into the file. Runs on a job thread: it only reads the save's
  // state and builds the frame in a document of its own.
  std::shared_ptr<TMemoryStream> EncodeFrame(size_t k, const TPicture& canvas, bool canvasIsLast,
                                             const TPicture& current,
                                             const TCapturedColors* capture) const {
    // A frame with its own table, or after one, is stored whole and opaque.
    const TFramePlan& plan = plans_[k];
    const std::vector<TRgb>& local = plan.Local;
    const TPicture previous =
        local.empty() && k > 0 && plans_[k - 1].Local.empty() ? canvas : nullptr;
    const TPicturePair pictures{previous ? previous->data() : nullptr, current->data(), width_,
                                height_, local.empty() ? &maps_[k] : &IdentityMap()};
    TPixelRect rect{0, 0, width_, height_};
    if (previous && Has(ooCrop)) {
      // The first pass measured the change from the last frame.
      rect = canvasIsLast ? plan.Bounds
                          : ChangedRect(pictures.Previous, pictures.Current, width_, height_, 1);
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

    // The forms a frame may take: with transparency where it kept pixels or opaque, each in the
    // global table, and in a lossy save also in a small table of its own; the smallest is
    // written. Each encoding gives up as soon as it is larger than the smallest so far.
    int transparent = -1;
    if (previous && Has(ooMerge)) {
      const int bits = frame.EffectiveColorMap().IndexBits();
      // The first free one, so that it widens the frame's codes the least.
      transparent = UnusedIndex(pictures, rect, 1 << bits);
    }
    TChangePixels change = ChangePixels(pictures, rect, transparent, kLongRun);
    const std::vector<TRgb> captured = capture ? capture->Inside(rect) : std::vector<TRgb>();
    TFrameData best;
    if (options_.Lossy > 0 && local.empty()) {
      // Only a lossy save, whose bytes are free to change, gives a frame that writes few colours
      // a table of its own (a plain save writes the bytes it always wrote). The transparent
      // form's table holds the transparent entry too, so the opaque form's may be narrower.
      const TGIFColorMap& global = shell_.Header.GlobalTable;
      const std::span<const TRgb> colors = global.Entries().first(size_t(global.Count()));
      if (transparent >= 0) {
        TChangePixels withTransparent = change;
        int own = transparent;
        const std::vector<TRgb> table = OwnTable(withTransparent, own, colors, global.IndexBits());
        if (!table.empty()) EncodeSmaller(frame, table, withTransparent, own, best, captured);
      }
      TChangePixels opaque{change.Opaque, {}, {}};
      int none = -1;
      const std::vector<TRgb> table = OwnTable(opaque, none, colors, global.IndexBits());
      if (!table.empty()) EncodeSmaller(frame, table, opaque, -1, best, captured);
    }
    EncodeSmaller(frame, local, change, transparent, best, captured);
    frame.LocalTable.Reset();
    if (!best.Table.empty()) frame.LocalTable.LoadPalette(best.Table);
    transparent = best.Transparent;

    const uint16_t delay = plan.Delay;
    if (k == 0 && !(Has(ooCleanup) && written_ == 1))
      frame.ExtList.Append(std::make_unique<TGIFAppExtNSLoop>(frame));
    const bool blockChangesNothing =
        (written_ == 1 || delay == 0) && plan.Disposal == TDisposal::Unspecified;
    if (!Has(ooCleanup) || !blockChangesNothing || transparent >= 0) {
      auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
      control->SetDelay(delay);
      control->ChangeDisposal(plan.Disposal);
      frame.ExtList.Append(std::move(control));
      if (transparent >= 0) {
        frame.ControlExtension->MarkTransparent(true);
        frame.ControlExtension->UseTransparentIndex(transparent);
      }
    }
    frame.Pixels = std::move(best.Pixels);
    auto block = std::make_shared<TMemoryStream>();
    frame.SaveToStream(*block, best.Data);
    return block;
  }

  // The smallest encoding of a frame so far; no pixels before the first.
  struct TFrameData {
    std::vector<uint8_t> Pixels;
    TMemoryStream Data;
    int Transparent = -1;     // the transparent index, or -1 for none
    std::vector<TRgb> Table;  // the frame's own; empty for the global one
    size_t TableBytes = 0;    // what the frame's own table adds to the file

    size_t Bytes() const { return Pixels.empty() ? SIZE_MAX : Data.Size() + TableBytes; }
  };

  // Encodes the forms of `change` with `table` as the frame's own (the global one when empty):
  // the transparent one with `transparent` >= 0, then the opaque one. Each gives up as soon as it
  // is larger than `best`, and replaces it otherwise. A lossy encoding counts its error against
  // the `captured` colours of the pixels when it has them.
  void EncodeSmaller(TGIFSubImage& frame, const std::vector<TRgb>& table, TChangePixels& change,
                     int transparent, TFrameData& best, std::span<const TRgb> captured) const {
    frame.LocalTable.Reset();
    if (!table.empty()) frame.LocalTable.LoadPalette(table);
    std::optional<TNearColors> near;
    if (options_.Lossy > 0) {
      const TGIFColorMap& colors = frame.EffectiveColorMap();
      near.emplace(colors.Entries().first(size_t(colors.Count())), options_.Lossy, transparent);
    }
    // An own table counts with its bytes, padded as written.
    const size_t tableBytes = table.empty() ? 0 : size_t(3) << frame.LocalTable.IndexBits();
    const auto keepSmaller = [&](std::vector<uint8_t>& pixels, std::span<const uint8_t> others,
                                 int transparentIndex) {
      const size_t bestBytes = best.Bytes();
      if (pixels.empty() || bestBytes <= tableBytes) return;
      TBudgetStream data(bestBytes == SIZE_MAX ? SIZE_MAX : bestBytes - tableBytes);
      try {
        // Lossy, a pixel of the opaque form may only move to its near colours.
        if (near)
          frame.EncodeData(data, pixels, others, &*near, captured);
        else if (transparentIndex >= 0)
          frame.EncodeData(data, pixels, others);
        else
          frame.EncodeData(data, pixels);
      } catch (const TBudgetStream::TOverBudget&) {
        return;
      }
      best = {std::move(pixels), std::move(data), transparentIndex, table, tableBytes};
    };
    if (transparent >= 0) keepSmaller(change.Transparent, change.Others, transparent);
    keepSmaller(change.Opaque, change.Opaque, -1);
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
  std::vector<TColorIndexMap> maps_;  // per frame: its indices into the global table
  TGIFImage shell_;                   // the global table and the logical screen
  size_t written_ = 0;
  int reported_ = -1;
};

}  // namespace

void SaveRecording(TFrameSource& source, const TSaveOptions& options, TStream& stream) {
  TRecordingSave(source, options).Write(stream);
}

std::string SaveRecording(TFrameSource& source, const TSaveOptions& options,
                          const std::string& fileName, TPublish publish) {
  return WriteFileSafely(
      fileName, [&](TStream& stream) { SaveRecording(source, options, stream); }, publish);
}

}  // namespace quillon
