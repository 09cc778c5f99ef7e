#pragma once

#include <string>

#include "gif/output_steps.h"

namespace quillon::cli {

// The options that make a file smaller (--fps, --scale, --width, --lossy, --max-size), shared by
// `encode` and `edit`: sets `arg`'s step in `steps` from `value` and returns true, or returns
// false for another argument. Throws std::runtime_error with the message for the user.
bool ParseOutputStep(const std::string& arg, const std::string& value, TOutputSteps& steps);

// Whether `arg` is one of those options (each takes a value).
bool IsOutputStep(const std::string& arg);

}  // namespace quillon::cli
