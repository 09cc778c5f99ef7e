// quillon-gif decode [--fill '#RRGGBB'] FILE OUTDIR: every frame composed as the player shows it.
#include <QImage>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include "commands.h"
#include "player/hi_gif.h"

namespace quillon::cli {

namespace {

std::optional<TRgb> ParseColor(const std::string& text) {
  // Accepts only '#' followed by six hex digits in either case: '#1a2B3c' gives red 0x1a, green
  // 0x2b, blue 0x3c.
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  unsigned value = 0;
  for (size_t i = 1; i < 7; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return std::nullopt;
    // Six digits make at most 24 bits, so the shifts below split `value` into its three bytes.
    value = value * 16 + unsigned(digit);
  }
  return TRgb{uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

// The composite as RGBA into `image`, made or kept at its size: alpha 0 where the mask says
// nothing opaque covers the point.
void ToRgba(const TBitmap& picture, const TFrameMask* mask, QImage& image) {
  // The image is remade only when the size changes, so one QImage serves every frame.
  if (image.width() != picture.Width() || image.height() != picture.Height())
    image = QImage(picture.Width(), picture.Height(), QImage::Format_RGBA8888);
  // A null QImage after construction means the allocation failed; it is reported like any other
  // memory failure.
  if (image.isNull()) throw std::bad_alloc();
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* in = picture.Row(y);
    uint8_t* out = image.scanLine(y);
    for (int x = 0; x < picture.Width(); ++x) {
      // The three bytes of each input pixel are written in reverse order into the first three RGBA
      // bytes.
      out[4 * x] = in[3 * x + 2];
      out[4 * x + 1] = in[3 * x + 1];
      out[4 * x + 2] = in[3 * x];
      // Without a mask, every pixel is opaque.
      out[4 * x + 3] = mask && mask->Get(x, y) ? 0 : 255;
    }
  }
}

}  // namespace

int DecodeCommand(const Arguments& args) {
  std::optional<TRgb> fill;
  std::vector<std::string> paths;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--fill") {
      if (i + 1 == args.size()) return UsageError("decode: --fill needs a colour '#RRGGBB'");
      fill = ParseColor(args[++i]);
      if (!fill) return UsageError("decode: '" + args[i] + "' is not a colour '#RRGGBB'");
    } else if (args[i].starts_with("--")) {
      return UsageError("decode: unknown option '" + args[i] + "'");
    } else {
      paths.push_back(args[i]);
    }
  }
  // Options may come anywhere, but exactly two plain words must remain.
  if (paths.size() != 2) return UsageError("decode: give FILE and OUTDIR");
  std::error_code error;
  const std::filesystem::path file = std::filesystem::absolute(paths[0], error);
  const std::filesystem::path outdir = paths[1];
  if (error || !std::filesystem::is_regular_file(file, error))
    return Fail(paths[0] + ": no such file");
  // The result of create_directories is not checked; the is_directory test after it decides, so a
  // folder that already exists is accepted.
  std::filesystem::create_directories(outdir, error);
  if (!std::filesystem::is_directory(outdir, error))
    return Fail(paths[1] + ": cannot create the folder");

  // With a manual timer and AutoPlay off, frames change only on the NextFrame calls below.
  THIGif player(std::make_unique<TManualFrameTimer>());
  player.AutoPlay = false;
  // Each frame is composed once, in order: nothing is worth keeping for a second look.
  player.CacheBudget = 0;
  if (fill) player.FillColor = *fill;
  QImage image;
  // Each shown frame is copied into `image`, which the loop then saves. With --fill, the picture
  // passed in is kept fully opaque. Without it, the composite is used with its mask as
  // transparency. An empty composite leaves `image` as it was.
  player.OnFrame = [&](const TBitmap& picture) {
    if (fill)
      ToRgba(picture, nullptr, image);
    else if (!player.Composite().IsEmpty())
      ToRgba(player.Composite(), player.CompositeMask(), image);
  };
  try {
    player.OpenFile(file.string());
    // Only an error together with no frames fails; a file that still yields frames despite an
    // error is decoded.
    if (player.FrameCount() == 0 && player.Gif().Error().Kind != TGifErrorKind::None)
      return Fail(paths[0] + ": " + GifErrorText(player.Gif().Error()));
    if (player.FrameCount() > 0 && player.Composite().IsEmpty())
      return Fail(paths[0] + ": the logical screen is 0 x 0, nothing to show");

    for (int i = 0; i < player.FrameCount(); ++i) {
      // For frame 0 the loop saves the image as OpenFile left it; each later frame comes from one
      // NextFrame call.
      if (i > 0) player.NextFrame();
      char name[32];
      // Three-digit zero padding keeps names in frame order when sorted, up to frame_999.
      std::snprintf(name, sizeof name, "frame_%03d.png", i);
      const std::filesystem::path out = outdir / name;
      if (!image.save(QString::fromStdString(out.string()), "PNG"))
        return Fail(out.string() + ": cannot write the image");
    }
  } catch (const std::bad_alloc&) {
    return Fail(paths[0] + ": " + kNoMemoryText);
  }
  return 0;
}

}  // namespace quillon::cli
