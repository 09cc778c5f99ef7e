#include "recording/gif_assembler.h"

#include "gif/gif_image.h"

namespace quillon {

TGifAssembler::TGifAssembler() = default;
TGifAssembler::~TGifAssembler() = default;

void TGifAssembler::BeginDocument() {
  document_ = std::make_unique<TGIFImage>();
  // These govern only frames that are not already 1, 4 or 8 bits per pixel.
  document_->ColorReduction = TReductionMode::QuantizeWindows;
  document_->DitherMode = TDitherMode::FloydSteinberg;
  document_->EncoderKind = LzwEncoding;
}

int TGifAssembler::AppendFrame(const TBitmap& bitmap, uint16_t delayCs) {
  if (!document_) BeginDocument();
  const int index = document_->AddFrame(bitmap);
  TGIFSubImage& frame = *document_->Frames[index];
  if (index == 0) {
    auto loop = std::make_unique<TGIFAppExtNSLoop>(frame);
    loop->LoopCount = 0;
    frame.ExtList.Append(std::move(loop));
  }
  auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
  control->SetDelay(delayCs);
  frame.ExtList.Append(std::move(control));
  return index;
}

std::unique_ptr<TGIFImage> TGifAssembler::TakeDocument() {
  if (!document_) return nullptr;
  // What a copy would give: the copy keeps the bit count and encoder of a new document, has no
  // handlers, and empty frames come over without their extensions.
  TGIFImage& document = *document_;
  document.ReductionBits = 8;
  document.EncoderKind = LzwEncoding;
  document.ProgressHandler = nullptr;
  document.WarningHandler = nullptr;
  for (TGIFSubImage* frame : document.Frames)
    if (frame->IsEmpty()) frame->Reset();
  return std::move(document_);
}

}  // namespace quillon
