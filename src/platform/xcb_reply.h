#pragma once

#include <cstdlib>
#include <memory>

namespace quillon {

// An XCB reply (or error), which the caller owns and frees with free().
struct TXcbFree {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, TXcbFree>;

}  // namespace quillon
