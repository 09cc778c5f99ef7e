// quillon-gif info [--json] FILE: what the player's decoder reads from a file.
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>

#include "commands.h"
#include "player/playback_gif.h"

namespace quillon::cli {

namespace {

// Returns one of two string literals with static storage, so the pointer stays valid for any later
// printf.
const char* YesNo(bool value) {
  return value ? "yes" : "no";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

void PrintText(const TPlaybackGif& gif) {
  std::printf("logical screen: %d x %d\n", gif.CanvasWidth, gif.CanvasHeight);
  std::printf("global colors: %d\n", gif.GlobalColors->Count);
  std::printf("background index: %d\n", gif.BackgroundIndex);
  std::printf("frames: %d\n", gif.FrameCount());
  for (int i = 0; i < gif.FrameCount(); ++i) {
    const TPlaybackFrame& f = *gif.Frame(i);
    std::printf(
        "frame %d: position %d,%d size %d x %d delay %d ms disposal %d transparent %d "
        "interlaced %s table bits %d\n",
        i, f.Left, f.Top, f.Width, f.Height, f.DelayMs, int(f.Disposal), f.TransparentSlot,
        YesNo(f.Interlaced), f.TableBits);
  }
  // PrintText runs only after ParseGif returned true, yet the decoder's error can still carry
  // text, which is shown as a note; an empty text prints nothing.
  if (const std::string note = GifErrorText(gif.Error()); !note.empty())
    std::printf("note: %s\n", note.c_str());
}

// Writes each frame on its own line, with a comma before every frame but the first; unlike the
// text form, the "note" key is always present.
void PrintJson(const TPlaybackGif& gif) {
  std::printf(
      "{\"width\": %d, \"height\": %d, \"globalColors\": %d, \"backgroundIndex\": %d, "
      "\"frameCount\": %d, \"frames\": [",
      gif.CanvasWidth, gif.CanvasHeight, gif.GlobalColors->Count, gif.BackgroundIndex,
      gif.FrameCount());
  for (int i = 0; i < gif.FrameCount(); ++i) {
    const TPlaybackFrame& f = *gif.Frame(i);
    std::printf(
        "%s\n  {\"left\": %d, \"top\": %d, \"width\": %d, \"height\": %d, \"delayMs\": %d, "
        "\"disposal\": %d, \"transparentSlot\": %d, \"interlaced\": %s, \"tableBits\": %d}",
        i ? "," : "", f.Left, f.Top, f.Width, f.Height, f.DelayMs, int(f.Disposal),
        f.TransparentSlot, f.Interlaced ? "true" : "false", f.TableBits);
  }
  // With frames, a newline puts the closing bracket on its own line; with none the list stays
  // "[]".
  std::printf("%s], \"note\": %s}\n", gif.FrameCount() ? "\n" : "",
              JsonString(GifErrorText(gif.Error())).c_str());
}

}  // namespace

// Accepts --json any number of times and exactly one argument not starting with "--" as the file;
// a second file or any other "--" option is a usage error.
int InfoCommand(const Arguments& args) {
  bool json = false;
  std::string file;
  for (const std::string& arg : args) {
    if (arg == "--json")
      json = true;
    else if (file.empty() && !arg.starts_with("--"))
      file = arg;
    else
      return UsageError("info: unexpected argument '" + arg + "'");
  }
  if (file.empty()) return UsageError("info: no file given");
  std::error_code error;
  // The error_code overload reports a missing or unreadable path as false instead of throwing;
  // directories are rejected too.
  if (!std::filesystem::is_regular_file(file, error)) return Fail(file + ": no such file");
  TPlaybackGif gif;
  try {
    if (!gif.ParseGif(file)) return Fail(file + ": " + GifErrorText(gif.Error()));
  } catch (const std::bad_alloc&) {
    // An allocation failure while parsing becomes an ordinary failure message instead of ending
    // the program.
    return Fail(file + ": " + kNoMemoryText);
  }
  json ? PrintJson(gif) : PrintText(gif);
  return 0;
}

}  // namespace quillon::cli
