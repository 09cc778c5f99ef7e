/*
 * Runs a reader thread that pulls frames from the wrapped source into ready_, at most ahead_ deep,
 * while Take hands them out one at a time into current_. The thread starts on the first Take and
 * ends after a frame marked End, or earlier through Stop and Rewind. ready_, spare_, lost_ and
 * stopping_ are shared under mutex_, and changed_ wakes the other side after each change.
 */
#include "gif/frames_ahead.h"

#include <algorithm>
#include <utility>

namespace quillon {

TFramesAhead::TFramesAhead(TFrameSource& source, size_t ahead)
    : source_(source), ahead_(std::max<size_t>(ahead, 1)) {}

TFramesAhead::~TFramesAhead() {
  Stop();
}

void TFramesAhead::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (reader_.joinable()) reader_.join();
  // The reader has been joined, so ready_ is emptied without the lock; the buffers of queued
  // frames go to spare_.
  for (TFrame& frame : ready_) Spare(frame);
  ready_.clear();
  // Cleared so that a later Take can start a fresh reader.
  stopping_ = false;
  lost_ = nullptr;
}

void TFramesAhead::Rewind() {
  Stop();
  Spare(current_);
  current_ = {};
  ended_ = false;
  source_.Rewind();
}

void TFramesAhead::Spare(TFrame& frame) {
  if (frame.Pixels.capacity() > 0 || frame.Colors.capacity() > 0)
    spare_.push_back({std::move(frame.Pixels), std::move(frame.Colors)});
}

void TFramesAhead::Read() {
  try {
    ReadOn();
  } catch (...) {
    // Not a frame's failure (the queue found no memory): the reader gets it all the same.
    {
      std::lock_guard lock(mutex_);
      lost_ = std::current_exception();
    }
    changed_.notify_all();
  }
}

void TFramesAhead::ReadOn() {
  for (;;) {
    TFrame frame;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || ready_.size() < ahead_; });
      if (stopping_) return;
      // A spared buffer is reused so that assign usually needs no new allocation.
      if (!spare_.empty()) {
        frame.Pixels = std::move(spare_.back().Pixels);
        frame.Colors = std::move(spare_.back().Colors);
        spare_.pop_back();
      }
    }
    try {
      std::span<const uint8_t> pixels;
      // The view is valid only until the source's next call, so the pixels are copied at once.
      frame.End = !source_.NextView(pixels, frame.Delay);
      frame.Pixels.assign(pixels.begin(), pixels.end());
      const std::span<const TRgb> palette = source_.FramePalette();
      frame.Palette.assign(palette.begin(), palette.end());
      const std::span<const uint8_t> colors = source_.FrameColors();
      frame.Colors.assign(colors.begin(), colors.end());
    } catch (...) {
      // A source failure becomes an End frame carrying the exception, so Take rethrows it only
      // after the frames read before it.
      frame.Failure = std::current_exception();
      frame.End = true;
    }
    const bool end = frame.End;
    {
      std::lock_guard lock(mutex_);
      ready_.push_back(std::move(frame));
    }
    changed_.notify_all();
    if (end) return;
  }
}

bool TFramesAhead::Take() {
  // After the end, every further call returns false again or rethrows the same failure.
  if (ended_) {
    if (current_.Failure) std::rethrow_exception(current_.Failure);
    return false;
  }
  if (!reader_.joinable()) reader_ = std::thread([this] { Read(); });
  {
    std::unique_lock lock(mutex_);
    // spare_ is shared with the reader, so current_ gives its buffers back under the lock.
    Spare(current_);
    // lost_ counts only once ready_ is empty, so frames queued before the reader failed are still
    // given.
    changed_.wait(lock, [this] { return !ready_.empty() || lost_; });
    if (ready_.empty()) {
      current_ = {};
      current_.End = true;
      current_.Failure = lost_;
    } else {
      current_ = std::move(ready_.front());
      ready_.pop_front();
    }
  }
  // Wakes the reader, which may be waiting for room in ready_.
  changed_.notify_all();
  ended_ = current_.End;
  if (current_.Failure) std::rethrow_exception(current_.Failure);
  return !ended_;
}

bool TFramesAhead::Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) {
  if (!Take()) return false;
  // The caller's buffer goes back to be filled with a later frame.
  std::swap(pixels, current_.Pixels);
  delayCs = current_.Delay;
  return true;
}

bool TFramesAhead::NextView(std::span<const uint8_t>& pixels, uint16_t& delayCs) {
  if (!Take()) return false;
  pixels = current_.Pixels;
  delayCs = current_.Delay;
  return true;
}

}  // namespace quillon
