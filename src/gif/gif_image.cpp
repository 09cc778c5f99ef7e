/*
 * Implements the in-memory GIF document. TGIFImage owns a header (the screen descriptor and the
 * global table) and a list of frames; each frame owns its pixels, its local table and its
 * extensions. Frames and extensions unlink themselves from their owning list when they are
 * destroyed, so teardown empties the child lists while their parents are still whole. Changing a
 * frame's bounds grows the logical screen until every frame fits. Warnings and progress go to
 * optional handlers on the document and are dropped when there is no document or no handler.
 */
#include "gif/gif_image.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quillon {

void TGIFItem::ReportWarning(const std::string& message) const {
  if (document_) document_->ReportWarning(message);
}

// ---- TGIFHeader ----

void TGIFHeader::Reset() {
  GlobalTable.Reset();
  Screen = {};
}

void TGIFHeader::CopyFrom(const TGIFHeader& header) {
  GlobalTable.CopyFrom(header.GlobalTable);
  Screen = header.Screen;
}

void TGIFHeader::CopyFrom(const TGIFColorMap& table) {
  // Reset also zeroes the screen descriptor, so copying only a table leaves a 0 x 0 screen.
  Reset();
  GlobalTable.CopyFrom(table);
}

// ---- TGIFSubImage ----

TGIFSubImage::TGIFSubImage(TGIFImage* document)
    : TGIFItem(document), LocalTable(*this), ExtList(document) {}

TGIFSubImage::~TGIFSubImage() {
  // Extensions reach back into the frame while they are destroyed, so they go first.
  ExtList.Reset();
  // When DeleteAt destroys the frame, it has already erased the frame from the list, so Remove
  // finds nothing here.
  if (TGIFImage* document = Document()) (void)document->Frames.Remove(this).release();
}

void TGIFSubImage::Reset() {
  // Extensions go first: their destructors clear HasTransparency and ControlExtension on this
  // frame.
  ExtList.Reset();
  LocalTable.Reset();
  DropPixels();
  // Each size change reallocates the pixels; the frame ends 0 x 0 at its current position, with no
  // pixels.
  ChangeBounds(Left(), Top(), Width(), 0);
  ChangeBounds(Left(), Top(), 0, 0);
  HasTransparency = false;
  ControlExtension = nullptr;
}

bool TGIFSubImage::IsEmpty() const {
  return Pixels.empty() || Descriptor.Width == 0 || Descriptor.Height == 0;
}

void TGIFSubImage::ChangeBounds(int left, int top, int width, int height) {
  // Only a change of size reallocates the pixels; a move keeps them.
  const bool resized = width != Descriptor.Width || height != Descriptor.Height;
  Descriptor.Left = uint16_t(left);
  Descriptor.Top = uint16_t(top);
  Descriptor.Width = uint16_t(width);
  Descriptor.Height = uint16_t(height);
  if (resized) AllocatePixels();

  TGIFImage* document = Document();
  if (!document) return;
  bool warned = false;
  // Worked case: left 10 and width 100 on an 80-wide screen give right 110, a WidthTooSmall
  // warning and a screen width of 110. A screen width of 0 grows without a warning.
  const int right = Descriptor.Left + Descriptor.Width;
  if (document->Width() < right) {
    if (document->Width() >= 1) {
      ReportWarning(GifErrorText({TGifErrorKind::WidthTooSmall}));
      warned = true;
    }
    document->SetScreenWidth(right);
  }
  const int bottom = Descriptor.Top + Descriptor.Height;
  if (document->Height() < bottom) {
    if (document->Height() >= 1) {
      ReportWarning(GifErrorText({TGifErrorKind::HeightTooSmall}));
      warned = true;
    }
    document->SetScreenHeight(bottom);
  }
  // One extra ExceedsScreen warning follows any width or height warning.
  if (warned) ReportWarning(GifErrorText({TGifErrorKind::ExceedsScreen}));
}

const TGIFColorMap& TGIFSubImage::EffectiveColorMap() const {
  if (LocalTable.Count() > 0) return LocalTable;
  if (TGIFImage* document = Document())
    if (document->Header.GlobalTable.Count() > 0) return document->Header.GlobalTable;
  // With no entries anywhere, callers still get a reference, to the empty local table.
  return LocalTable;
}

TGIFColorMap& TGIFSubImage::EffectiveColorMap() {
  return const_cast<TGIFColorMap&>(std::as_const(*this).EffectiveColorMap());
}

uint8_t TGIFSubImage::PixelAt(int x, int y) const {
  if (x < 0 || x >= Width() || y < 0 || y >= Height())
    throw GIFException(TGifErrorKind::InvalidPixelCoordinates);
  if (Pixels.empty()) throw GIFException(TGifErrorKind::ImageIsEmpty);
  // Rows are stored in order with no padding: with width 10, (3, 2) is byte 23.
  return Pixels[size_t(y) * size_t(Width()) + size_t(x)];
}

uint8_t* TGIFSubImage::RowAt(int y) {
  if (y < 0 || y >= Height()) throw GIFException(TGifErrorKind::InvalidPixelCoordinates);
  // Unlike PixelAt, RowAt allocates missing pixels on demand; only a zero-sized frame still has
  // none.
  if (Pixels.empty()) AllocatePixels();
  if (Pixels.empty()) throw GIFException(TGifErrorKind::ImageIsEmpty);
  return Pixels.data() + size_t(y) * size_t(Width());
}

void TGIFSubImage::AllocatePixels() {
  DropPixels();
  // Zero-filled, width times height bytes; empty when either size is 0.
  Pixels.assign(size_t(Width()) * size_t(Height()), 0);
}

int TGIFSubImage::RequiredVersion() const {
  // Sorted tables and extensions exist only in GIF89a.
  return LocalTable.Sorted() || ExtList.Count() > 0 ? kGIF89a : kGIF87a;
}

// ---- TGIFTrailer ----

void TGIFTrailer::SaveToStream(TStream& stream) {
  stream.WriteByte(kTrailerByte);
}

// ---- TGIFImage ----

TGIFImage::TGIFImage() : Header(this), Frames(this) {}

TGIFImage::~TGIFImage() {
  // Frames unlink themselves while the list is still whole.
  Frames.Reset();
}

void TGIFImage::Reset() {
  Frames.Reset();
  Header.GlobalTable.Reset();
  Header.Screen.LogicalWidth = 0;
  Header.Screen.LogicalHeight = 0;
  // Runs after the table is emptied, so the flags no longer announce a global table.
  Header.RefreshFlags();
}

void TGIFImage::SetScreenWidth(int width) {
  // Checks every frame before it stores anything, so a failure leaves the width unchanged.
  for (const TGIFSubImage* frame : Frames)
    if (width < frame->Left() + frame->Width()) throw GIFException(TGifErrorKind::WidthTooSmall);
  Header.Screen.LogicalWidth = uint16_t(width);
}

void TGIFImage::SetScreenHeight(int height) {
  for (const TGIFSubImage* frame : Frames)
    if (height < frame->Top() + frame->Height()) throw GIFException(TGifErrorKind::HeightTooSmall);
  Header.Screen.LogicalHeight = uint16_t(height);
}

// Rejects a null frame, a frame made for another document, and a frame that is already in this
// list.
int TGIFImage::AddFrame(std::unique_ptr<TGIFSubImage> frame) {
  // A frame unlinks itself from the document it was made for, so only such a frame can be kept.
  if (!frame || frame->Document() != this || Frames.IndexOf(frame.get()) >= 0)
    throw GIFException(TGifErrorKind::ObjectTypeNotSupported);
  return Frames.Append(std::move(frame));
}

void TGIFImage::ReportWarning(const std::string& message) {
  // Warnings always carry severity 1.
  if (WarningHandler) WarningHandler(*this, 1, message);
}

void TGIFImage::ReportProgress(TProgressStage stage, int percent, const std::string& message) {
  if (ProgressHandler) ProgressHandler(*this, stage, percent, message);
}

}  // namespace quillon
