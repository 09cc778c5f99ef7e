#include "gif_optimize/document_fixture.h"

#include <memory>

namespace quillon::testing {

TGIFSubImage& AddFrame(TGIFImage& document, const FrameSpec& spec) {
  auto frame = std::make_unique<TGIFSubImage>(&document);
  frame->ChangeBounds(spec.left, spec.top, spec.width, spec.height);
  if (!spec.pixels.empty()) frame->Pixels = spec.pixels;
  for (TGIFColor color : spec.local) frame->LocalTable.AppendColor(color);
  if (spec.delay >= 0) {
    auto control = std::make_unique<TGIFGraphicControlExtension>(*frame);
    control->SetDelay(uint16_t(spec.delay));
    control->ChangeDisposal(spec.disposal);
    frame->ExtList.Append(std::move(control));
    if (spec.transparent >= 0) {
      frame->ControlExtension->MarkTransparent(true);
      frame->ControlExtension->UseTransparentIndex(spec.transparent);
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
