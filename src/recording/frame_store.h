#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "recording/spool_file.h"
#include "recording/spool_format.h"

struct ZSTD_CCtx_s;

namespace quillon {

// Why a recording stops when a frame cannot get the memory it needs.
inline constexpr char kNoMemoryToRecord[] = "There is not enough memory to go on recording.";

// Keeps the frames of one recording compressed in a spool file. Handing a frame over only
// copies it into a queue; a worker thread finds where it differs from the frame before,
// compresses that rectangle with zstd and appends it to the spool, syncing about once a second.
// Memory grows with the queue, not with the recording. Frames are handed over from one thread.
class TFrameStore {
 public:
  // What Add does when the worker is behind and the queue is full.
  enum class TOverflow {
    Drop,  // drop the frame (its time goes to the frame before): a capture tick never waits
    Wait,  // wait for room: nothing is lost when frames come faster than real time
  };
  struct TOptions {
    size_t QueueBound = 8;
    TOverflow Overflow = TOverflow::Drop;
    std::chrono::milliseconds SyncEvery{1000};
  };

  // Writes the spool's header and starts the worker. Throws std::runtime_error with a message
  // for the user when the header cannot be written.
  TFrameStore(TSpoolFile file, const TSpoolHeader& header, TOptions options);
  TFrameStore(TSpoolFile file, const TSpoolHeader& header)
      : TFrameStore(std::move(file), header, TOptions{}) {}
  ~TFrameStore();
  TFrameStore(const TFrameStore&) = delete;
  TFrameStore& operator=(const TFrameStore&) = delete;

  const TSpoolHeader& Header() const { return header_; }

  // Hands one frame over: Height rows of Width pixels, each row `stride` bytes after the one
  // before. False when the frame was dropped, after Close, or once the spool failed (also for
  // want of memory, here or in the worker).
  bool Add(const uint8_t* pixels, size_t stride, uint16_t delayCs);

  // Waits until every frame handed over is in the spool, stops the worker and syncs the file.
  void Close();

  // Empty while the spool takes every frame; else why it cannot, for the user. The frames
  // stored before stay readable.
  std::string Failure() const;
  size_t StoredFrames() const;
  size_t SyncedFrames() const;
  size_t DroppedFrames() const;

  // The spool; read it only after Close.
  TSpoolFile& File() { return file_; }

 private:
  struct TPending {
    std::vector<uint8_t> Pixels;  // packed rows
    uint16_t DelayCs = 0;
  };

  void Run();
  int Write(const TPending& frame);
  void SyncNow(std::unique_lock<std::mutex>& lock);
  void Fail(int error);  // with the lock held; ENOMEM stands for any allocation that failed

  const TSpoolHeader header_;
  const TOptions options_;
  TSpoolFile file_;

  mutable std::mutex mutex_;
  std::condition_variable work_;   // a frame is waiting, or Close was called
  std::condition_variable space_;  // the queue has room, or the spool failed
  std::deque<TPending> queue_;
  std::vector<std::vector<uint8_t>> spare_;  // frame buffers to reuse
  bool closing_ = false;
  int failure_ = 0;           // the errno that stopped the spool: the text is made when asked for
  bool outOfMemory_ = false;  // Add could not copy a frame
  size_t stored_ = 0, synced_ = 0, dropped_ = 0;

  // The worker's own.
  std::vector<uint8_t> previous_;
  std::vector<uint8_t> block_;
  std::vector<uint8_t> record_;
  uint64_t end_ = 0;  // the end of the last complete record
  std::chrono::steady_clock::time_point lastSync_;
  ZSTD_CCtx_s* compressor_ = nullptr;

  std::thread worker_;
};

}  // namespace quillon
