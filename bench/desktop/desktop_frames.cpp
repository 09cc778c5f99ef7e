// desktop_frames WxH COUNT OUT: records COUNT frames of the top-left W x H of a desktop on an Xvfb
// of its own (1920 x 1080), one every 150 ms as a recording's timer takes them, through the
// recorder's X11 screen source (cursor included), and writes them to OUT as raw RGB24. The
// desktop: a photo-like wallpaper under a gradient panel, an xterm scrolling a build log in
// anti-aliased colour text, a window showing another photo that is dragged about, and the mouse.
// The scene moves the same way every run; OUT appears only once complete.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11_screen_source.h"
#include "support/own_display.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTimerMs = 150;

uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Value noise in [0, 1), smooth between whole coordinates.
float Smooth(float x, float y, uint32_t seed) {
  const int xi = int(std::floor(x)), yi = int(std::floor(y));
  const float fx = x - float(xi), fy = y - float(yi);
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const auto at = [&](int dx, int dy) {
    return float(Hash(xi + dx, yi + dy, seed) & 0xFFFF) / 65536;
  };
  const float top = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
  const float bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
  return top + (bottom - top) * sy;
}

// Octaves of value noise: broad shapes with finer detail on them, as in nature.
float Fractal(float x, float y, uint32_t seed, int octaves) {
  float sum = 0, amplitude = 0.5f, total = 0;
  for (int i = 0; i < octaves; ++i, x *= 2, y *= 2, amplitude *= 0.5f) {
    sum += amplitude * Smooth(x, y, seed + uint32_t(i));
    total += amplitude;
  }
  return sum / total;
}

struct TColor {
  float R, G, B;
};
TColor Mix(TColor a, TColor b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

// 32-bit pixels (blue, green, red, unused), as the X server takes them.
class TPicture {
 public:
  TPicture(int width, int height)
      : width_(width), height_(height), bgrx_(size_t(width) * height * 4) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<uint8_t>& Bytes() const { return bgrx_; }
  void Set(int x, int y, TColor c) {
    uint8_t* p = &bgrx_[(size_t(y) * width_ + x) * 4];
    p[0] = uint8_t(std::clamp(std::lround(c.B), 0L, 255L));
    p[1] = uint8_t(std::clamp(std::lround(c.G), 0L, 255L));
    p[2] = uint8_t(std::clamp(std::lround(c.R), 0L, 255L));
  }
  // A vertical gradient over rows [top, bottom).
  void Bar(int top, int bottom, TColor from, TColor to) {
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < width_; ++x)
        Set(x, y, Mix(from, to, float(y - top) / float(bottom - top)));
  }

 private:
  int width_, height_;
  std::vector<uint8_t> bgrx_;
};

// A landscape as a camera takes it: a sky with clouds and a sun's glow, hills with texture, haze
// at the horizon, darker corners and sensor grain.
TPicture Photo(int width, int height, uint32_t seed) {
  TPicture photo(width, height);
  const float scale = 1080.0f / float(height);
  const TColor deepSky{34, 78, 150}, paleSky{196, 214, 232}, cloud{238, 238, 242};
  const TColor grass{62, 112, 44}, earth{128, 98, 62}, haze{170, 186, 200};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float u = float(x) * scale, v = float(y) * scale;
      const float horizon = 1080 * (0.45f + 0.18f * (Fractal(u / 700, 0.5f, seed, 4) - 0.5f));
      TColor c;
      if (v < horizon) {
        c = Mix(deepSky, paleSky, v / horizon);
        const float clouds = Fractal(u / 260, v / 110, seed + 10, 6);
        c = Mix(c, cloud, (clouds - 0.5f) * 4);
        const float sun = std::hypot(u - 1350, v - 250) / 600;
        c = Mix(c, TColor{255, 236, 200}, 0.55f * (1 - sun));
      } else {
        c = Mix(grass, earth, (Fractal(u / 380, v / 160, seed + 20, 3) - 0.35f) * 2.5f);
        const float detail = 0.72f + 0.55f * Fractal(u / 9, v / 5, seed + 30, 3);
        c = {c.R * detail, c.G * detail, c.B * detail};
        c = Mix(c, haze, 0.6f - (v - horizon) / 200);
      }
      const float dx = float(x) / float(width) - 0.5f, dy = float(y) / float(height) - 0.5f;
      const float shade = 1 - 0.55f * (dx * dx + dy * dy);
      const float grain = float(int(Hash(x, y, seed + 40) % 9) - 4);
      photo.Set(x, y, {c.R * shade + grain, c.G * shade + grain, c.B * shade + grain});
    }
  return photo;
}

// A line of a build log with the colours a terminal shows it in.
std::string LogLine(int line) {
  static const char* const folders[] = {"gif", "player", "recording", "shared", "app", "edit"};
  static const char* const files[] = {"median_cut",   "color_lookup",   "frame_store",
                                      "bitmap",       "screen_grabber", "gif_parser",
                                      "spool_reader", "trim_copy"};
  const uint32_t h = Hash(line, 0, 99);
  const int percent = line / 8 % 100;
  const char* folder = folders[h % 6];
  const char* file = files[(h >> 8) % 8];
  char text[256];
  if (h % 17 == 0)
    std::snprintf(text, sizeof text,
                  "\033[1msrc/%s/%s.cpp:%u:%u: \033[35mwarning:\033[0m unused variable "
                  "'\033[1mcount%u\033[0m' [\033[35m-Wunused-variable\033[0m]",
                  folder, file, 10 + h % 400, 3 + h % 40, h % 9);
  else if (h % 11 == 0)
    std::snprintf(text, sizeof text,
                  "[%3d%%] \033[32;1mLinking CXX static library libquillon_%s.a\033[0m", percent,
                  folder);
  else
    std::snprintf(
        text, sizeof text,
        "[%3d%%] \033[32mBuilding CXX object src/%s/CMakeFiles/quillon_%s.dir/%s.cpp.o\033[0m",
        percent, folder, folder, file);
  return text;
}

// The xterm, reading its text from a named pipe.
class TTerminal {
 public:
  TTerminal(int left, int top, int columns, int rows) {
    pipe_ = fs::temp_directory_path() / ("quillon_desktop_" + std::to_string(getpid()));
    if (mkfifo(pipe_.c_str(), 0600) != 0) return;
    const std::string geometry = std::to_string(columns) + "x" + std::to_string(rows) + "+" +
                                 std::to_string(left) + "+" + std::to_string(top);
    child_ = fork();
    if (child_ == 0) {
      execlp("xterm", "xterm", "-fa", "DejaVu Sans Mono", "-fs", "9", "-geometry", geometry.c_str(),
             "-bg", "#1d1f21", "-fg", "#c5c8c6", "-e", "cat", pipe_.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    // The pipe opens once the terminal's reader does; a terminal that never starts fails.
    for (int tries = 0; tries < 200 && fd_ < 0; ++tries) {
      fd_ = open(pipe_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~TTerminal() {
    if (fd_ >= 0) close(fd_);
    if (child_ > 0) {
      kill(child_, SIGTERM);
      waitpid(child_, nullptr, 0);
    }
    fs::remove(pipe_);
  }
  bool Started() const { return fd_ >= 0; }
  void Print(const std::string& text) {
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = write(fd_, text.data() + done, text.size() - done);
      if (n > 0)
        done += size_t(n);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  fs::path pipe_;
  pid_t child_ = -1;
  int fd_ = -1;
};

class TDesktop {
 public:
  TDesktop(int width, int height, int frames)
      : width_(width), height_(height), frames_(frames), c_(xcb_connect(nullptr, nullptr)) {
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    TPicture wallpaper = Photo(screen_->width_in_pixels, screen_->height_in_pixels, 1);
    wallpaper.Bar(0, 26, {72, 78, 88}, {28, 30, 36});
    SetBackground(screen_->root, wallpaper);
    windowWidth_ = width * 2 / 5;
    windowHeight_ = height * 2 / 5;
    TPicture viewer = Photo(windowWidth_, windowHeight_, 2);
    viewer.Bar(0, 24, {92, 140, 210}, {40, 84, 160});
    window_ = xcb_generate_id(c_);
    const uint32_t values[] = {1};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen_->root, 0, 0,
                      uint16_t(windowWidth_), uint16_t(windowHeight_), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_OVERRIDE_REDIRECT,
                      values);
    SetBackground(window_, viewer);
    Place(0);
    xcb_map_window(c_, window_);
    Sync();
  }
  ~TDesktop() { xcb_disconnect(c_); }

  // The terminal first, under the window.
  void Raise() {
    const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_STACK_MODE, above);
    Sync();
  }

  // The next `lines` lines of the log.
  void Log(TTerminal& terminal, int lines) {
    for (int i = 0; i < lines; ++i) terminal.Print(LogLine(line_++) + "\r\n");
  }

  // The scene as it is just before frame `index` is taken: the log scrolls but for a pause, the
  // window is dragged out and back with pauses between, the mouse drags it or wanders.
  void Step(int index, TTerminal& terminal) {
    const int phase = index * 100 / frames_;
    if (phase < 45 || phase >= 60) Log(terminal, index % 3 == 0 ? 3 : 1);
    const bool dragging = (phase >= 20 && phase < 45) || (phase >= 70 && phase < 90);
    Place(phase);
    if (dragging) {
      MoveMouse(x_ + windowWidth_ / 3, y_ + 12);
    } else {
      mouseX_ += (index % 7) - 3;
      mouseY_ += (index % 5) - 2;
      MoveMouse(mouseX_, mouseY_);
    }
    Sync();
  }

 private:
  void Sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  void MoveMouse(int x, int y) {
    xcb_warp_pointer(c_, XCB_NONE, screen_->root, 0, 0, 0, 0, int16_t(x), int16_t(y));
  }

  // Where the window stands at `phase` (0..99): out along a diagonal from 20 to 45, back from
  // 70 to 90.
  void Place(int phase) {
    float out = 0;
    if (phase >= 20 && phase < 45) out = float(phase - 20) / 25;
    if (phase >= 45 && phase < 70) out = 1;
    if (phase >= 70 && phase < 90) out = 1 - float(phase - 70) / 20;
    x_ = width_ * 11 / 20 - int(out * float(width_) * 0.3f);
    y_ = height_ * 9 / 20 - int(out * float(height_) * 0.25f);
    const uint32_t place[] = {uint32_t(x_), uint32_t(y_)};
    xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    if (mouseX_ == 0) mouseX_ = x_ + windowWidth_ / 2, mouseY_ = y_ + windowHeight_ / 2;
  }

  // The picture as the window's background, which the server draws itself.
  void SetBackground(xcb_window_t window, const TPicture& picture) {
    const xcb_pixmap_t pixmap = xcb_generate_id(c_);
    xcb_create_pixmap(c_, screen_->root_depth, pixmap, screen_->root, uint16_t(picture.Width()),
                      uint16_t(picture.Height()));
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    xcb_create_gc(c_, gc, pixmap, 0, nullptr);
    const size_t row = size_t(picture.Width()) * 4;
    for (int top = 0; top < picture.Height(); top += 32) {
      const int rows = std::min(32, picture.Height() - top);
      xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(picture.Width()),
                    uint16_t(rows), 0, int16_t(top), 0, screen_->root_depth, uint32_t(row * rows),
                    picture.Bytes().data() + row * size_t(top));
    }
    const uint32_t background[] = {pixmap};
    xcb_change_window_attributes(c_, window, XCB_CW_BACK_PIXMAP, background);
    xcb_clear_area(c_, 0, window, 0, 0, 0, 0);
    xcb_free_gc(c_, gc);
    xcb_free_pixmap(c_, pixmap);
    Sync();
  }

  int width_, height_, frames_;
  xcb_connection_t* c_;
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t window_ = 0;
  int windowWidth_ = 0, windowHeight_ = 0;
  int x_ = 0, y_ = 0, mouseX_ = 0, mouseY_ = 0;
  int line_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  quillon::EnsureOwnDisplay(argc, argv);
  int width = 0, height = 0;
  const int frames = argc == 4 ? std::atoi(argv[2]) : 0;
  if (argc != 4 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width < 320 ||
      height < 240 || width > 1920 || height > 1080 || frames < 1) {
    std::fprintf(stderr, "usage: desktop_frames WxH COUNT OUT (320x240 to 1920x1080)\n");
    return 1;
  }
  TDesktop desktop(width, height, frames);
  // About 7 x 15 pixels a character cell: the terminal takes half the width, most of the height.
  TTerminal terminal(width / 25, 40, width / 2 / 7, height * 3 / 5 / 15);
  if (!terminal.Started()) {
    std::fprintf(stderr, "desktop_frames: xterm did not start\n");
    return 1;
  }
  desktop.Log(terminal, 60);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  desktop.Raise();

  const std::string partial = std::string(argv[3]) + ".partial";
  std::ofstream out(partial, std::ios::binary);
  quillon::TX11ScreenSource screen;
  std::vector<char> rgb(size_t(width) * height * 3);
  auto due = Clock::now();
  for (int i = 0; i < frames; ++i) {
    desktop.Step(i, terminal);
    std::this_thread::sleep_until(due += std::chrono::milliseconds(kTimerMs));
    const quillon::TScreenPixels pixels = screen.CopyArea(0, 0, width, height);
    if (!pixels.Bits) {
      std::fprintf(stderr, "desktop_frames: the screen cannot be read\n");
      return 1;
    }
    for (int y = 0; y < height; ++y) {
      const uint8_t* in = pixels.Bits + size_t(y) * pixels.Stride;
      char* row = rgb.data() + size_t(y) * width * 3;
      for (int x = 0; x < width; ++x, in += 4)
        row[3 * x] = char(in[2]), row[3 * x + 1] = char(in[1]), row[3 * x + 2] = char(in[0]);
    }
    out.write(rgb.data(), std::streamsize(rgb.size()));
  }
  out.close();
  if (!out) {
    std::fprintf(stderr, "desktop_frames: cannot write '%s'\n", partial.c_str());
    return 1;
  }
  fs::rename(partial, argv[3]);
  return 0;
}
