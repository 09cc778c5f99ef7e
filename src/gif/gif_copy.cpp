// Deep copies of documents and frames. A frame's extensions are copied through their file form.
#include "gif/gif_image.h"

namespace quillon {

void TGIFSubImage::CopyFrom(const TGIFSubImage* frame) {
  if (frame == this) return;
  Reset();
  // A null or empty source leaves this frame reset.
  if (!frame || frame->IsEmpty()) return;

  Descriptor = frame->Descriptor;
  HasTransparency = frame->HasTransparency;
  AllocatePixels();
  std::copy(frame->Pixels.begin(), frame->Pixels.end(), Pixels.begin());
  LocalTable.CopyFrom(frame->LocalTable);

  if (frame->ExtList.Count() > 0) {
    // The extensions are written out and parsed back, so the copies are new objects bound to this
    // frame.
    TMemoryStream buffer;
    frame->ExtList.SaveToStream(buffer);
    buffer.Seek(0);
    ExtList.LoadFromStream(buffer, *this);
  }
}

void TGIFImage::CopyFrom(const TGIFImage* source) {
  if (source == this) return;
  Reset();
  if (!source) return;

  ProgressHandler = source->ProgressHandler;
  WarningHandler = source->WarningHandler;
  // The source's handlers serve only this copy's progress reports; the guard clears them on every
  // exit, including when a frame copy throws.
  struct ClearHandlers {
    TGIFImage& Document;
    ~ClearHandlers() {
      Document.ProgressHandler = nullptr;
      Document.WarningHandler = nullptr;
    }
  } clearHandlers{*this};

  TProgressScope progress(*this, gif_progress::kCopying);
  Header.CopyFrom(source->Header);
  ColorReduction = source->ColorReduction;
  DitherMode = source->DitherMode;
  const int count = source->Frames.Count();
  for (int i = 0; i < count; ++i) {
    auto frame = std::make_unique<TGIFSubImage>(this);
    frame->CopyFrom(source->Frames[i]);
    AddFrame(std::move(frame));
    // After each frame, progress is reported as a rounded percent of the frame count.
    ReportProgress(TProgressStage::Running, RoundedPercent(i + 1, count), gif_progress::kCopying);
  }
  progress.Succeeded();
}

}  // namespace quillon
