/*
 * Builds GIF documents by hand for the optimiser tests. AddFrame turns a FrameSpec into a
 * sub-image with bounds, pixels, an optional local table and an optional control extension, then
 * passes it to the document. SetGlobalTable and TableColors write and read colour tables.
 * ProgressLog records whatever the document reports through its progress and warning callbacks.
 */
#include "gif_optimize/document_fixture.h"

#include <memory>

namespace quillon::testing {

TGIFSubImage& AddFrame(TGIFImage& document, const FrameSpec& layout) {
  auto frame = std::make_unique<TGIFSubImage>(&document);
  frame->ChangeBounds(layout.Left, layout.Top, layout.Width, layout.Height);
  // An empty Pixels list leaves the frame's pixel buffer as ChangeBounds set it.
  if (!layout.Pixels.empty()) frame->Pixels = layout.Pixels;
  for (TGIFColor color : layout.Local) frame->LocalTable.AppendColor(color);
  if (layout.Delay >= 0) {
    auto control = std::make_unique<TGIFGraphicControlExtension>(*frame);
    control->SetDelay(uint16_t(layout.Delay));
    control->ChangeDisposal(TDisposal(layout.Disposal));
    frame->ExtList.Append(std::move(control));
    // Transparency is set only inside the control-extension branch, so a spec with a Transparent
    // index but a negative Delay gets no transparency.
    if (layout.Transparent >= 0) {
      frame->ControlExtension->MarkTransparent(true);
      frame->ControlExtension->UseTransparentIndex(layout.Transparent);
    }
  }
  // The reference has to be taken before the move, because frame no longer holds the object
  // afterwards.
  TGIFSubImage& added = *frame;
  document.AddFrame(std::move(frame));
  return added;
}

void SetGlobalTable(TGIFImage& document, const std::vector<TGIFColor>& colors) {
  // Reset comes first so the table holds exactly the given colours, in the given order.
  document.Header.GlobalTable.Reset();
  for (TGIFColor color : colors) document.Header.GlobalTable.AppendColor(color);
}

std::vector<TGIFColor> TableColors(const TGIFColorMap& table) {
  std::vector<TGIFColor> colors;
  for (int i = 0; i < table.Count(); ++i) colors.push_back(table.ColorAt(i));
  return colors;
}

void ProgressLog::Attach(TGIFImage& document) {
  // Both handlers capture this, so the log must outlive every report the document makes.
  document.ProgressHandler = [this](TGIFImage&, TProgressStage stage, int percent,
                                    const std::string&) {
    Reports.emplace_back(int(stage), percent);
  };
  document.WarningHandler = [this](TGIFImage&, int, const std::string& message) {
    Warnings.push_back(message);
  };
}

TGIFColor Grey(int v) {
  return MakeGIFColor(uint8_t(v), uint8_t(v), uint8_t(v));
}

}  // namespace quillon::testing
