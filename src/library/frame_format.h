#pragma once

#include <cstdint>
#include <string>

namespace quillon {

// Image formats of the frame export, by their stored number. Tiff has a number but no extension
// selects it.
enum class TFrameFormat : uint8_t { Bmp = 0, Jpeg = 1, Gif = 2, Tiff = 3, Png = 4 };

// The format a file name asks for: the text from the last "." of the whole name, compared with
// ".bmp", ".jpg", ".gif" and ".png" exactly (letter case included). Any other name, an empty one
// included, keeps `current`.
TFrameFormat FormatForFileName(const std::string& fileName, TFrameFormat current);

}  // namespace quillon
