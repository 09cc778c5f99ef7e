#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "gif/gif_image.h"

namespace quillon::testing {

// One frame to build by hand.
struct FrameSpec {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> pixels = {};   // width x height indices
  std::vector<TGIFColor> local = {};  // local table; empty for none
  int delay = -1;                     // a control extension with this delay; none when negative
  int disposal = 0;
  int transparent = -1;  // transparent index; none when negative
};

TGIFSubImage& AddFrame(TGIFImage& document, const FrameSpec& layout);
void SetGlobalTable(TGIFImage& document, const std::vector<TGIFColor>& colors);
std::vector<TGIFColor> TableColors(const TGIFColorMap& table);

// Every progress report a document makes, as (stage, percent).
struct ProgressLog {
  std::vector<std::pair<int, int>> reports;
  std::vector<std::string> warnings;
  void Attach(TGIFImage& document);
};

TGIFColor Grey(int v);

}  // namespace quillon::testing
