#pragma once

#include <string>
#include <utility>

#include "edit/edit_plan.h"

namespace quillon {

// The values of an edit as a person types them. Each throws std::invalid_argument with a message
// that says what was expected.

// A frame number ("12") or a time: seconds ("1.5s") or milliseconds ("250ms").
TFramePoint ParseFramePoint(const std::string& text);
// Two frame points with a dash between: "12-30", "1s-2.5s".
std::pair<TFramePoint, TFramePoint> ParseFrameStretch(const std::string& text);
// A factor above 0, with or without an "x": "2", "0.5x".
double ParseSpeed(const std::string& text);
// A whole number of at least 1.
int ParseKeepEvery(const std::string& text);
// "X,Y,W,H" with a width and height above 0.
TPixelRect ParseCrop(const std::string& text);

}  // namespace quillon
