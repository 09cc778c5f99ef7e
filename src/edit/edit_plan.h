#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gif/gif_format.h"
#include "gif/output_steps.h"
#include "gif/recording_save.h"

namespace quillon {

// A frame of the original GIF, by its number (from 0) or by the time it shows at.
struct TFramePoint {
  bool IsTime = false;
  int64_t Value = 0;  // a frame number, or milliseconds from the start
  friend bool operator==(const TFramePoint&, const TFramePoint&) = default;
};

// What an edit does, in this order; frame points name frames of the original.
struct TEditPlan {
  std::optional<TFramePoint> From, To;        // the frames kept, both included
  std::optional<TFramePoint> CutFrom, CutTo;  // a stretch left out, both included; set together
  bool CutStillEnds = false;
  double Speed = 1;
  int KeepEvery = 1;
  std::optional<TPixelRect> Crop;
  TOutputSteps Output{};  // what makes the file smaller, last, and the size it must fit
  friend bool operator==(const TEditPlan&, const TEditPlan&) = default;
};

// The frame a point names among frames of these delays (hundredths): a time names the frame shown
// then, or the last frame after the end. Throws std::invalid_argument for a frame number past the
// last frame or a point before the start.
size_t ResolveFramePoint(const TFramePoint& point, const std::vector<uint16_t>& delays);

// Saves the frames of the GIF `input` that the plan keeps, as it changes them, into a new GIF
// through the recording's save, exactly in the original's colours. Never writes over `input`.
// Returns the path taken; throws std::invalid_argument for a plan that does not fit the file or
// leaves no frame, std::runtime_error (or GIFException) when reading or writing fails or no step
// brings the file within the plan's size. With output steps, `summary` (when given) says what
// they did.
std::string SaveEditedGif(const std::string& input, const TEditPlan& plan,
                          const TSaveOptions& options, const std::string& output, TPublish publish,
                          std::string* summary = nullptr);

}  // namespace quillon
