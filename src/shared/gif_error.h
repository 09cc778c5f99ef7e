#pragma once

#include <string>
#include <utility>

namespace quillon {

// What went wrong while a GIF was read, built or written.
enum class TGifErrorKind {
  None,
  // Reading a file.
  CannotRead,
  NotAGif,
  UnexpectedByte,
  CanvasTooLarge,
  // Building a document or a recording's file.
  NoFrames,
  ObjectTypeNotSupported,
  ColorTableOverflow,
  InvalidColorIndex,
  InvalidPixelCoordinates,
  ImageIsEmpty,
  WidthTooSmall,
  HeightTooSmall,
  ExceedsScreen,
  ColorNotInTable,
  InvalidGifData,
  UnsupportedVersion,
  UnsupportedPixelFormat,
  InvalidImageDimensions,
  ImageHasNoDib,
  ScanLineOutOfRange,
  UnsupportedReduction,
  // Writing.
  StreamWrite,
  CannotCreateFile,
  FileSystem,
};

// A failure, the frame it concerns (from 0; -1 for the file as a whole) and what only the
// moment knows: a path, an offset, the system's reason.
struct TGifError {
  TGifError(TGifErrorKind kind = TGifErrorKind::None, int frame = -1, std::string detail = {})
      : Kind(kind), Frame(frame), Detail(std::move(detail)) {}

  TGifErrorKind Kind;
  int Frame;
  std::string Detail;

  bool operator==(const TGifError&) const = default;
};

// The one text a person reads for `error`: what failed, then on which frame ("in frame 3",
// counted from 1), then the detail. "" for no error.
std::string GifErrorText(const TGifError& error);

}  // namespace quillon
