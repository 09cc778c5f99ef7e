#pragma once

// Frames of a real desktop for the benches that set the save beside its peers: recorded by
// bench/desktop/desktop_frames on an Xvfb of its own through the recorder's screen source, kept
// as raw RGB24 in the build folder. Each clip is recorded once and kept, so every run and every
// peer reads the same pixels; it is recorded again when the recording program is newer than it.
// A program using this is built with DESKTOP_FRAMES (the recording program's path) and
// QUILLON_BUILD_DIR.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shared/bitmap.h"

namespace quillon {

struct TDesktopClip {
  int Width, Height, Frames;

  std::string SizeName() const { return std::to_string(Width) + "x" + std::to_string(Height); }
  size_t FrameBytes() const { return size_t(Width) * size_t(Height) * 3; }
};
inline constexpr TDesktopClip kDesktop800x600{800, 600, 100};
inline constexpr TDesktopClip kDesktop1080p{1920, 1080, 30};

// The clip's file, recorded first when missing or older than the recording program. Aborts when
// it cannot be recorded: the figures would mean nothing.
inline std::filesystem::path DesktopFramesFile(const TDesktopClip& clip) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(QUILLON_BUILD_DIR) / "bench" / "desktop_frames";
  const fs::path file = folder / (clip.SizeName() + "x" + std::to_string(clip.Frames) + ".rgb");
  std::error_code error;
  if (fs::exists(file, error) &&
      fs::last_write_time(file, error) >= fs::last_write_time(DESKTOP_FRAMES, error))
    return file;
  fs::create_directories(folder, error);
  const std::string command = std::string("'") + DESKTOP_FRAMES + "' " + clip.SizeName() + " " +
                              std::to_string(clip.Frames) + " '" + file.string() + "' >/dev/null";
  if (std::system(command.c_str()) != 0 ||
      fs::file_size(file, error) != clip.FrameBytes() * size_t(clip.Frames)) {
    std::fprintf(stderr, "cannot record the desktop frames of %s\n", clip.SizeName().c_str());
    std::abort();
  }
  return file;
}

// The clip's frames, RGB24 each.
inline std::vector<std::vector<uint8_t>> ReadDesktopFrames(const TDesktopClip& clip) {
  std::ifstream file(DesktopFramesFile(clip), std::ios::binary);
  std::vector<std::vector<uint8_t>> frames(size_t(clip.Frames),
                                           std::vector<uint8_t>(clip.FrameBytes()));
  for (std::vector<uint8_t>& frame : frames)
    file.read(reinterpret_cast<char*>(frame.data()), std::streamsize(frame.size()));
  if (!file) std::abort();
  return frames;
}

// An RGB24 frame as a full-colour capture holds it: 32 bits a pixel, blue, green, red, unused.
inline TBitmap CaptureOf(const std::vector<uint8_t>& rgb, const TDesktopClip& clip) {
  TBitmap frame(clip.Width, clip.Height, TPixelFormat::Pf32);
  for (int y = 0; y < clip.Height; ++y) {
    const uint8_t* in = rgb.data() + size_t(y) * size_t(clip.Width) * 3;
    uint8_t* out = frame.Row(y);
    for (int x = 0; x < clip.Width; ++x, in += 3, out += 4)
      out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = 0;
  }
  return frame;
}

// ffmpeg's arguments that read the clip's file as its input, a frame every 150 ms.
inline std::vector<std::string> FfmpegDesktopInput(const TDesktopClip& clip) {
  return {"-f",          "rawvideo",
          "-pix_fmt",    "rgb24",
          "-video_size", clip.SizeName(),
          "-framerate",  "100/15",
          "-i",          DesktopFramesFile(clip).string()};
}

}  // namespace quillon
