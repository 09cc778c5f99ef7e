#pragma once

#include <algorithm>

#include "gif/gif_stream.h"

namespace quillon::testing {

// A sink that takes only the first `limit` bytes, like a full disk.
class TShortStream : public TStream {
 public:
  explicit TShortStream(size_t limit) : limit_(limit) {}
  size_t Write(const void*, size_t count) override {
    const size_t n = std::min(count, limit_ - std::min(limit_, taken_));
    taken_ += n;
    return n;
  }

 private:
  size_t limit_;
  size_t taken_ = 0;
};

}  // namespace quillon::testing
