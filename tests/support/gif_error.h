#pragma once

#include <string>

#include "gif/gif_exception.h"

namespace quillon::testing {

// The message of the GIFException `action` raises, or "" when it raises none.
template <typename Action>
std::string ErrorOf(Action&& action) {
  try {
    action();
  } catch (const GIFException& e) {
    return e.what();
  }
  return "";
}

}  // namespace quillon::testing
