#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "gif/gif_image.h"

namespace quillon::testing {

// One frame to build by hand.
struct FrameSpec {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<uint8_t> Pixels = {};   // width x height indices
  std::vector<TGIFColor> Local = {};  // local table; empty for none
  int Delay = -1;                     // a control extension with this delay; none when negative
  int Disposal = 0;
  int Transparent = -1;  // transparent index; none when negative
};

TGIFSubImage& AddFrame(TGIFImage& document, const FrameSpec& layout);
void SetGlobalTable(TGIFImage& document, const std::vector<TGIFColor>& colors);
std::vector<TGIFColor> TableColors(const TGIFColorMap& table);

// Every progress report a document makes, as (stage, percent).
struct ProgressLog {
  std::vector<std::pair<int, int>> Reports;
  std::vector<std::string> Warnings;
  void Attach(TGIFImage& document);
};

TGIFColor Grey(int v);

}  // namespace quillon::testing
