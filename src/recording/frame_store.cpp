#include "recording/frame_store.h"

#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "recording/frame_delta.h"
#include "shared/frame_delay.h"

namespace quillon {

namespace {

// zstd's fastest regular level for palette indices: screen content still shrinks many times,
// and the worker keeps up with full-screen changes at capture rates. Full colour, four times the
// bytes and photo-like where it changes most, takes the first of the faster levels: about twice
// as fast both ways for a sixth more room, and the save reads the spool three times.
constexpr int kIndexLevel = 1, kColorLevel = -1;

std::string SpoolName(const TSpoolFile& file) {
  return file.Path().empty() ? std::string("the temporary spool file") : file.Path();
}

// A dropped frame's time goes to the frame queued before it, so one must be able to wait.
TFrameStore::TOptions AtLeastOneQueued(TFrameStore::TOptions options) {
  options.QueueBound = std::max<size_t>(options.QueueBound, 1);
  return options;
}

// What a step that gives 0 or an errno gives, or ENOMEM when it cannot get its memory.
template <class TStep>
int ErrorOrNoMemory(TStep step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

}  // namespace

TFrameStore::TFrameStore(TSpoolFile file, const TSpoolHeader& header, TOptions options)
    : header_(header), options_(AtLeastOneQueued(options)), file_(std::move(file)) {
  const auto bytes = EncodeSpoolHeader(header_);
  if (const int error = file_.Append(bytes.data(), bytes.size())) {
    const std::string where = SpoolName(file_);
    file_.Remove();  // not one frame in it
    throw std::runtime_error("Cannot write the recording to " + where + ": " +
                             std::strerror(error));
  }
  end_ = bytes.size();
  try {
    compressor_ = ZSTD_createCCtx();
    if (!compressor_) throw std::bad_alloc();
    lastSync_ = std::chrono::steady_clock::now();
    worker_ = std::thread([this] { Run(); });
  } catch (...) {
    ZSTD_freeCCtx(compressor_);
    file_.Remove();  // not one frame in it
    throw;
  }
}

TFrameStore::~TFrameStore() {
  Close();
  ZSTD_freeCCtx(compressor_);
}

bool TFrameStore::Add(const uint8_t* pixels, size_t stride, uint16_t delayCs) {
  std::unique_lock lock(mutex_);
  if (closing_ || failure_ != 0 || outOfMemory_) return false;
  if (queue_.size() >= options_.QueueBound) {
    if (options_.Overflow == TOverflow::Drop) {
      uint16_t& delay = queue_.back().DelayCs;
      delay = FrameDelayCs(int64_t(delay) + delayCs);
      ++dropped_;
      return false;
    }
    space_.wait(lock, [&] { return queue_.size() < options_.QueueBound || failure_ != 0; });
    if (failure_ != 0) return false;
  }
  TPending frame{{}, delayCs};
  if (!spare_.empty()) {
    frame.Pixels = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  try {
    const size_t rowBytes = size_t(header_.Width) * size_t(BytesPerPixel(header_.Kind));
    frame.Pixels.resize(header_.FrameBytes());
    for (int y = 0; y < header_.Height; ++y)
      std::memcpy(frame.Pixels.data() + size_t(y) * rowBytes, pixels + size_t(y) * stride,
                  rowBytes);
    lock.lock();
    queue_.push_back(std::move(frame));
  } catch (const std::bad_alloc&) {
    // No more frames are taken; those queued before are still stored.
    if (!lock.owns_lock()) lock.lock();
    outOfMemory_ = true;
    return false;
  }
  lock.unlock();
  work_.notify_one();
  return true;
}

void TFrameStore::Close() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  work_.notify_one();
  if (worker_.joinable()) worker_.join();
}

std::string TFrameStore::Failure() const {
  int error = 0;
  {
    std::lock_guard lock(mutex_);
    error = failure_ != 0 ? failure_ : outOfMemory_ ? ENOMEM : 0;
  }
  if (error == 0) return {};
  if (error == ENOMEM) return kNoMemoryToRecord;
  return "The recording cannot be written to " + SpoolName(file_) + ": " + std::strerror(error);
}

size_t TFrameStore::StoredFrames() const {
  std::lock_guard lock(mutex_);
  return stored_;
}

size_t TFrameStore::SyncedFrames() const {
  std::lock_guard lock(mutex_);
  return synced_;
}

size_t TFrameStore::DroppedFrames() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void TFrameStore::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty()) {
      if (closing_) break;
      if (synced_ == stored_) {
        work_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      } else if (!work_.wait_until(lock, lastSync_ + options_.SyncEvery,
                                   [&] { return closing_ || !queue_.empty(); })) {
        SyncNow(lock);
      }
      continue;
    }
    TPending frame = std::move(queue_.front());
    queue_.pop_front();
    space_.notify_one();
    if (failure_ == 0) {
      lock.unlock();
      const int error = ErrorOrNoMemory([&] { return Write(frame); });
      lock.lock();
      if (error) {
        Fail(error);
      } else {
        ++stored_;
        if (std::chrono::steady_clock::now() - lastSync_ >= options_.SyncEvery) SyncNow(lock);
      }
    }
    previous_.swap(frame.Pixels);
    try {
      if (!frame.Pixels.empty()) spare_.push_back(std::move(frame.Pixels));
    } catch (const std::bad_alloc&) {
      // Not kept for reuse: the buffer is freed.
    }
  }
  // Also after a failure: the frames stored before it are worth keeping.
  if (synced_ != stored_) SyncNow(lock);
}

int TFrameStore::Write(const TPending& frame) {
  const int pixelBytes = BytesPerPixel(header_.Kind);
  const TPixelRect changed = previous_.empty()
                                 ? TPixelRect{0, 0, header_.Width, header_.Height}
                                 : ChangedRect(previous_.data(), frame.Pixels.data(), header_.Width,
                                               header_.Height, pixelBytes);
  TRecordHeader record;
  record.Index = uint32_t(stored_);
  record.DelayCs = frame.DelayCs;
  record.Changed = changed;
  if (!changed.IsEmpty()) {
    const size_t rawSize = size_t(changed.Width()) * size_t(changed.Height()) * size_t(pixelBytes);
    const uint8_t* raw =
        frame.Pixels.data() + size_t(changed.Top) * size_t(header_.Width) * size_t(pixelBytes);
    if (changed.Width() != header_.Width) {
      block_.resize(std::max(block_.size(), rawSize));
      CopyRectOut(frame.Pixels.data(), header_.Width, pixelBytes, changed, block_.data());
      raw = block_.data();
    }
    // Only grown: bytes past the payload are not written.
    record_.resize(std::max(record_.size(), kRecordHeaderSize + ZSTD_compressBound(rawSize)));
    const size_t packed = ZSTD_compressCCtx(
        compressor_, record_.data() + kRecordHeaderSize, record_.size() - kRecordHeaderSize, raw,
        rawSize, header_.Kind == TPixelKind::Color32 ? kColorLevel : kIndexLevel);
    if (ZSTD_isError(packed)) return ENOMEM;
    record.PayloadSize = uint32_t(packed);
    record.PayloadCrc = Crc32({record_.data() + kRecordHeaderSize, packed});
  }
  const size_t bytes = kRecordHeaderSize + record.PayloadSize;
  record_.resize(std::max(record_.size(), bytes));
  const auto head = EncodeRecordHeader(record);
  std::memcpy(record_.data(), head.data(), head.size());
  if (const int error = file_.Append(record_.data(), bytes)) {
    // A record cut short would only be skipped on reading; cutting it here frees its room.
    file_.TruncateTo(off_t(end_));
    return error;
  }
  end_ += bytes;
  return 0;
}

void TFrameStore::SyncNow(std::unique_lock<std::mutex>& lock) {
  const size_t stored = stored_;
  lock.unlock();
  const int error = ErrorOrNoMemory([&] { return file_.Sync(); });
  lock.lock();
  lastSync_ = std::chrono::steady_clock::now();
  if (error)
    Fail(error);
  else
    synced_ = stored;
}

void TFrameStore::Fail(int error) {
  if (failure_ == 0) failure_ = error;
  space_.notify_all();
}

}  // namespace quillon
