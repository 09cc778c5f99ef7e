/*
 * Turns a TGifError into the one line a person reads: KindText gives the fixed text of each kind,
 * and GifErrorText fits the frame number and the detail around that text.
 */
#include "shared/gif_error.h"

namespace quillon {

namespace {

const char* KindText(TGifErrorKind kind) {
  switch (kind) {
    case TGifErrorKind::None:
      return "";
    case TGifErrorKind::CannotRead:
      return "Cannot read the file";
    case TGifErrorKind::NotAGif:
      return "Not a GIF file";
    case TGifErrorKind::UnexpectedByte:
      return "Unexpected byte";
    case TGifErrorKind::CanvasTooLarge:
      return "The logical screen is too large to play";
    case TGifErrorKind::NoFrames:
      return "There are no frames: nothing was saved";
    case TGifErrorKind::ObjectTypeNotSupported:
      return "Object type not supported for operation";
    case TGifErrorKind::ColorTableOverflow:
      return "Color table overflow";
    case TGifErrorKind::InvalidColorIndex:
      return "Invalid color index";
    case TGifErrorKind::InvalidPixelCoordinates:
      return "Invalid pixel coordinates";
    case TGifErrorKind::ImageIsEmpty:
      return "Image is empty";
    case TGifErrorKind::WidthTooSmall:
      return "Image width too small for contained frames";
    case TGifErrorKind::HeightTooSmall:
      return "Image height too small for contained frames";
    case TGifErrorKind::ExceedsScreen:
      return "Image exceeds Logical Screen size";
    case TGifErrorKind::ColorNotInTable:
      return "Color not in color table";
    case TGifErrorKind::InvalidGifData:
      return "Invalid GIF data";
    case TGifErrorKind::UnsupportedVersion:
      return "Unsupported GIF version";
    case TGifErrorKind::UnsupportedPixelFormat:
      return "Unsupported PixelFormat";
    case TGifErrorKind::InvalidImageDimensions:
      return "Invalid image dimensions";
    case TGifErrorKind::ImageHasNoDib:
      return "Image has no DIB";
    case TGifErrorKind::ScanLineOutOfRange:
      return "Scan line index out of range";
    case TGifErrorKind::UnsupportedReduction:
      return "Unsupported color reduction";
    case TGifErrorKind::StreamWrite:
      return "Stream write error";
    case TGifErrorKind::CannotCreateFile:
      // The %s marks where GifErrorText puts the detail: detail "a.gif" gives "Cannot create file
      // a.gif".
      return "Cannot create file %s";
    case TGifErrorKind::FileSystem:
      return "";  // the system's reason, in the detail, says it all
  }
  // Reached only by a value outside the listed kinds.
  return "";
}

}  // namespace

std::string GifErrorText(const TGifError& error) {
  std::string text = KindText(error.Kind);
  // A text with a place for the detail takes it there; others put it last.
  std::string detail = error.Detail;
  // The detail is placed only once: after it fills the %s it is cleared, so it is not also added
  // at the end.
  if (const size_t at = text.find("%s"); at != std::string::npos) {
    text.replace(at, 2, detail);
    detail.clear();
  }
  // Frames are stored from 0 and shown from 1: UnexpectedByte, frame 2, detail "offset 10" gives
  // "Unexpected byte in frame 3: offset 10".
  if (error.Frame >= 0) text += " in frame " + std::to_string(error.Frame + 1);
  // A kind with no text of its own, such as FileSystem, leaves the detail standing alone, without
  // the colon.
  if (!detail.empty()) text += text.empty() ? detail : ": " + detail;
  return text;
}

}  // namespace quillon
