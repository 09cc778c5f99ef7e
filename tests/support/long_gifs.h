#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::testing {

// A small file that decodes to a great deal: `frames` frames that each cover a width x height
// screen, see-through (transparent index 0), whose image data is only a clear and an end code.
// About 22 bytes a frame.
std::vector<uint8_t> EmptyFramesGif(int width, int height, int frames);

// A long recording in which every point changes from one frame to the next (a page scrolling
// under a band that moves across it), saved by the recorder's own save with every optimisation.
void SaveScrollingRecording(const std::string& path, int width, int height, int frames);

}  // namespace quillon::testing
