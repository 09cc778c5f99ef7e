#include "gif_optimize/document_fixture.h"

#include <memory>

namespace quillon::testing {

TGIFSubImage& AddFrame(TGIFImage& document, const FrameSpec& layout) {
  auto frame = std::make_unique<TGIFSubImage>(&document);
  frame->ChangeBounds(layout.left, layout.top, layout.width, layout.height);
  if (!layout.pixels.empty()) frame->Pixels = layout.pixels;
  for (TGIFColor color : layout.local) frame->LocalTable.AppendColor(color);
  if (layout.delay >= 0) {
    auto control = std::make_unique<TGIFGraphicControlExtension>(*frame);
    control->SetDelay(uint16_t(layout.delay));
    control->ChangeDisposal(TDisposal(layout.disposal));
    frame->ExtList.Append(std::move(control));
    if (layout.transparent >= 0) {
      frame->ControlExtension->MarkTransparent(true);
      frame->ControlExtension->UseTransparentIndex(layout.transparent);
    }
  }
  TGIFSubImage& added = *frame;
  document.AddFrame(std::move(frame));
  return added;
}

void SetGlobalTable(TGIFImage& document, const std::vector<TGIFColor>& colors) {
  document.Header.GlobalTable.Reset();
  for (TGIFColor color : colors) document.Header.GlobalTable.AppendColor(color);
}

std::vector<TGIFColor> TableColors(const TGIFColorMap& table) {
  std::vector<TGIFColor> colors;
  for (int i = 0; i < table.Count(); ++i) colors.push_back(table.ColorAt(i));
  return colors;
}

void ProgressLog::Attach(TGIFImage& document) {
  document.ProgressHandler = [this](TGIFImage&, TProgressStage stage, int percent,
                                    const std::string&) {
    reports.emplace_back(int(stage), percent);
  };
  document.WarningHandler = [this](TGIFImage&, int, const std::string& message) {
    warnings.push_back(message);
  };
}

TGIFColor Grey(int v) {
  return MakeGIFColor(uint8_t(v), uint8_t(v), uint8_t(v));
}

}  // namespace quillon::testing
