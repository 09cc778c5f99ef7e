// screen_frames WxH COUNT: writes COUNT raw RGB24 frames of a busy desktop to standard output, as
// a screen recorder would see it every 150 ms: a window of text that scrolls a line every other
// frame, a window whose photo-like picture changes every 20 frames (3 s), and a moving cursor.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Rect {
  int X, Y, W, H;
};

// Holds one RGB24 frame, row by row, three bytes a pixel, and changes it in place: Advance edits
// only what moves, so each frame starts from the one before.
class Screen {
 public:
  Screen(int width, int height) : width_(width), height_(height), rgb_(size_t(width) * height * 3) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        Set(x, y, uint8_t(30 + y * 40 / height), uint8_t(70 + x * 50 / width), 140);
    // At 1920 x 1080 the text panel is 864 x 756 at (96, 108) and the picture 768 x 486 at (1056,
    // 135), side by side without overlap.
    text_ = {width / 20, height / 10, width * 9 / 20, height * 7 / 10};
    picture_ = {width * 11 / 20, height / 8, width * 2 / 5, height * 9 / 20};
    for (int y = 0; y < text_.H; ++y)
      for (int x = 0; x < text_.W; ++x) Set(text_.X + x, text_.Y + y, 250, 250, 248);
    for (int line = 0; line * kLine < text_.H; ++line) DrawTextLine(line * kLine, line);
    DrawPicture(0);
  }

  // Frame `index`: the text scrolls by a line every other frame, the picture changes every 20.
  void Advance(int index) {
    // The cursor comes off first; otherwise scrolling would carry its pixels up with the text, and
    // the saved background would later be pasted over new content.
    RestoreUnderCursor();
    if (index % 2 == 0) ScrollText(index / 2 + text_.H / kLine);
    if (index % 20 == 0) DrawPicture(index / 20);
    DrawCursor(index);
  }

  const std::vector<uint8_t>& Pixels() const { return rgb_; }

 private:
  static constexpr int kLine = 18;

  uint8_t* At(int x, int y) { return &rgb_[(size_t(y) * width_ + x) * 3]; }
  void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = At(x, y);
    p[0] = r, p[1] = g, p[2] = b;
  }

  // A line of word-like ink blocks whose look depends on the line number.
  void DrawTextLine(int top, int line) {
    // The seed depends only on the line number, so each line's words and its right margin, 8 to
    // 307 pixels, are the same whenever it is drawn.
    uint32_t seed = uint32_t(line) * 2654435761u + 7;
    int x = 8;
    const int end = text_.W - 8 - int(seed % 300);
    while (x < end) {
      seed = seed * 1664525u + 1013904223u;
      const int word = 12 + int(seed >> 28) * 7;
      // Ink covers rows 4 to 13 of each 18-row line, skipping one pixel in four along a diagonal
      // pattern.
      for (int y = top + 4; y < std::min(top + 14, text_.H); ++y)
        for (int i = 0; i < word && x + i < end; ++i)
          if (((x + i) * 3 + y * 5 + line) % 4 != 0) Set(text_.X + x + i, text_.Y + y, 25, 25, 30);
      x += word + 7;
    }
  }

  void ScrollText(int newLine) {
    for (int y = 0; y + kLine < text_.H; ++y)
      std::memmove(At(text_.X, text_.Y + y), At(text_.X, text_.Y + y + kLine), size_t(text_.W) * 3);
    const int top = text_.H - kLine;
    for (int y = top; y < text_.H; ++y)
      for (int x = 0; x < text_.W; ++x) Set(text_.X + x, text_.Y + y, 250, 250, 248);
    DrawTextLine(top, newLine);
  }

  // Smooth colour fields with grain, like a photo.
  void DrawPicture(int scene) {
    uint32_t seed = uint32_t(scene) * 97u + 1;
    for (int y = 0; y < picture_.H; ++y)
      for (int x = 0; x < picture_.W; ++x) {
        seed = seed * 1664525u + 1013904223u;
        // Grain is the top three seed bits less 4, from -4 to 3.
        const int grain = int(seed >> 29) - 4;
        const int r = (x * (scene % 5 + 1) / 3 + y / 2 + scene * 40) % 256;
        const int g = (y * (scene % 3 + 1) / 2 + scene * 25) % 256;
        const int b = ((x + y) / 3 + scene * 60) % 256;
        Set(picture_.X + x, picture_.Y + y, uint8_t(std::clamp(r + grain, 0, 255)),
            uint8_t(std::clamp(g + grain, 0, 255)), uint8_t(std::clamp(b + grain, 0, 255)));
      }
  }

  void DrawCursor(int index) {
    // At 1920 x 1080, frame 1 puts the cursor at (503, 281).
    cursorX_ = width_ / 2 + int((index * 23) % (width_ / 2)) - width_ / 4;
    cursorY_ = height_ / 2 + int((index * 11) % (height_ / 2)) - height_ / 4;
    for (int y = 0; y < 19; ++y)
      for (int x = 0; x < 12; ++x) {
        uint8_t* p = At(cursorX_ + x, cursorY_ + y);
        // Saves the whole 12 x 19 block before drawing, including rows 17 and 18 that the arrow
        // never touches, so RestoreUnderCursor can copy it back row by row.
        std::memcpy(&under_[size_t(y * 12 + x) * 3], p, 3);
        if (x <= y && y < 17) {
          const bool edge = x == 0 || x == y || y == 16;
          p[0] = p[1] = p[2] = edge ? 0 : 255;
        }
      }
    cursorDrawn_ = true;
  }

  void RestoreUnderCursor() {
    if (!cursorDrawn_) return;
    for (int y = 0; y < 19; ++y)
      std::memcpy(At(cursorX_, cursorY_ + y), &under_[size_t(y * 12) * 3], 12 * 3);
    cursorDrawn_ = false;
  }

  int width_, height_;
  std::vector<uint8_t> rgb_;
  Rect text_{}, picture_{};
  int cursorX_ = 0, cursorY_ = 0;
  bool cursorDrawn_ = false;
  uint8_t under_[12 * 19 * 3] = {};
};

}  // namespace

int main(int argc, char** argv) {
  int width = 0, height = 0;
  if (argc != 3 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width < 64 ||
      height < 64 || std::atoi(argv[2]) < 1) {
    std::fprintf(stderr, "usage: screen_frames WxH COUNT (at least 64x64)\n");
    return 1;
  }
  Screen screen(width, height);
  for (int i = 0, count = std::atoi(argv[2]); i < count; ++i) {
    screen.Advance(i);
    const auto& pixels = screen.Pixels();
    // A short write, as when the reader closes the pipe, ends the program with status 1.
    if (std::fwrite(pixels.data(), 1, pixels.size(), stdout) != pixels.size()) return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
