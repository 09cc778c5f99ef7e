#pragma once

#include <utility>

namespace quillon {

// Raises an output (a callback a component offers); one left empty is skipped.
template <typename Output, typename... Args>
void Raise(const Output& output, Args&&... args) {
  if (output) output(std::forward<Args>(args)...);
}

}  // namespace quillon
