#pragma once

#include <vector>

#include "platform/shared_monitor.h"

namespace quillon {

// The X server's monitors (RandR 1.5) on `display` (nullptr: $DISPLAY), in root coordinates;
// empty when there is no server or no RandR.
std::vector<TRootRect> X11Monitors(const char* display = nullptr);

}  // namespace quillon
