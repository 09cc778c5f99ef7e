#pragma once

#include <stdexcept>
#include <string>

namespace quillon {

// The one error of the GIF codec. It carries one of the fixed messages below.
class GIFException : public std::runtime_error {
 public:
  explicit GIFException(const std::string& message) : std::runtime_error(message) {}
};

// The codec's fixed messages, shared by errors and warnings.
namespace gif_messages {
inline constexpr const char* kObjectTypeNotSupported = "Object type not supported for operation";
inline constexpr const char* kColorTableOverflow = "Color table overflow";
inline constexpr const char* kInvalidColorIndex = "Invalid color index";
inline constexpr const char* kInvalidPixelCoordinates = "Invalid pixel coordinates";
inline constexpr const char* kImageIsEmpty = "Image is empty";
inline constexpr const char* kWidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* kHeightTooSmall = "Image height too small for contained frames";
inline constexpr const char* kExceedsScreen = "Image exceeds Logical Screen size";
inline constexpr const char* kUnsupportedVersion = "Unsupported GIF version";
inline constexpr const char* kStreamWriteError = "Stream write error";
inline constexpr const char* kCannotCreateFile = "Cannot create file %s";
inline constexpr const char* kColorNotInTable = "Color not in color table";
inline constexpr const char* kInvalidGifData = "Invalid GIF data";
// A recording's save that finds no frame to write.
inline constexpr const char* kNoFrames = "The recording has no frames: nothing was saved";
}  // namespace gif_messages

}  // namespace quillon
