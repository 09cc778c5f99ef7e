// GIFs written by ImageMagick, gifsicle and ffmpeg must decode to the same frames as giflib gives.

#include <gtest/gtest.h>

#include <cstdlib>

#include "reference_decoders.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

// One peer-tool scenario: a unique test name, the program that must be found on the path, and a
// shell command that builds the animation.
struct PeerCase {
  const char* Name;
  const char* Tool;     // must be installed for the case to run
  const char* Command;  // run in a fresh folder; writes out.gif
};

// Each command runs in its own empty folder and must leave out.gif there; several tool chains
// build their input frames with convert before the named tool runs.
const PeerCase kCases[] = {
    {"imagemagick_keep_local_tables_transparency", "convert",
     "convert -delay 10 -dispose None -size 48x32 xc:none -fill red -draw 'circle 24,16 24,4' "
     "\\( -size 20x12 xc:blue -repage +4+6 \\) "
     "\\( -size 10x10 xc:none -fill green -draw 'rectangle 2,2 7,7' -repage +30+18 \\) "
     "-loop 0 out.gif"},
    {"imagemagick_restore_background", "convert",
     "convert -delay 10 -dispose Background -size 48x32 xc:none -fill red "
     "-draw 'circle 24,16 24,4' \\( -size 48x32 xc:none -fill blue -draw 'rectangle 5,5 20,20' \\) "
     "\\( -size 48x32 xc:none -fill green -draw 'circle 30,20 30,10' \\) out.gif"},
    {"imagemagick_restore_previous_interlaced", "convert",
     "convert -delay 10 -size 48x32 gradient:yellow-navy -dispose Previous "
     "\\( -size 16x16 xc:red -repage +4+4 \\) "
     "\\( -size 16x16 xc:none -fill green -draw 'circle 8,8 8,2' -repage +20+10 \\) "
     "-interlace GIF out.gif"},
    {"imagemagick_256_colours_local_table", "convert",
     "convert -delay 5 -size 96x64 plasma:fractal -size 96x64 gradient:red-blue out.gif"},
    {"gifsicle_interlaced_restore_previous", "gifsicle",
     "convert -size 30x20 xc:red f1.gif && "
     "convert -size 30x20 xc:none -fill blue -draw 'circle 15,10 15,3' f2.gif && "
     "convert -size 12x8 xc:green -page +5+4 f3.gif && "
     "gifsicle --interlace --delay 7 f1.gif --disposal previous f2.gif f3.gif > out.gif"},
    {"gifsicle_optimized_transparency", "gifsicle",
     "convert -delay 10 -dispose Background -size 64x48 xc:none -fill red "
     "-draw 'circle 32,24 32,4' \\( -size 64x48 xc:none -fill blue -draw 'rectangle 5,5 30,30' \\) "
     "\\( -size 64x48 xc:none -fill green -draw 'circle 40,30 40,20' \\) in.gif && "
     "gifsicle -O3 --colors 64 in.gif > out.gif"},
    {"gifsicle_local_colour_tables", "gifsicle",
     "convert -size 40x30 plasma:fractal a.gif && convert -size 40x30 gradient:green-white b.gif "
     "&& gifsicle --disposal background a.gif --disposal none b.gif > out.gif"},
    {"ffmpeg_testsrc", "ffmpeg",
     "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -frames:v 8 out.gif"},
    {"ffmpeg_palette_diff_rectangles", "ffmpeg",
     "ffmpeg -v error -y -f lavfi -t 0.6 -i mandelbrot=size=80x60:rate=10 -filter_complex "
     "'[0]split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=diff_mode=rectangle' "
     "out.gif"},
};

// Runs FramesMatchGiflib once per entry of kCases.
class PeerDecoders : public ::testing::TestWithParam<PeerCase> {};

TEST_P(PeerDecoders, FramesMatchGiflib) {
  const PeerCase& c = GetParam();
  // command -v returns non-zero when the program cannot be found, so a machine without the tool
  // skips the case instead of failing it.
  if (std::system((std::string("command -v ") + c.Tool + " > /dev/null").c_str()) != 0)
    GTEST_SKIP() << c.Tool << " is not installed";
  const TestFolder dir("quillon_peer");
  // The single quotes keep a folder path with spaces together, and && runs the tool only if cd
  // succeeded, so out.gif never lands elsewhere.
  const std::string command = "cd '" + dir.Path().string() + "' && " + c.Command;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string path = (dir / "out.gif").string();

  // giflib's decoding is the reference; it must read the file and find at least one frame before
  // anything is compared.
  const testing::GiflibFile theirs = testing::DecodeWithGiflib(path);
  ASSERT_TRUE(theirs.Ok);
  ASSERT_GT(theirs.Frames.size(), 0u);

  // Each frame's own pixels (transparent ones included, as their table colour would be).
  TPlaybackGif gif;
  // Frame counts must agree first, since frames are then paired by index.
  ASSERT_TRUE(gif.ParseGif(path));
  ASSERT_EQ(size_t(gif.FrameCount()), theirs.Frames.size());
  for (int i = 0; i < gif.FrameCount(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    TPlaybackFrame& frame = *gif.Frame(i);
    const testing::GiflibFrame& reference = theirs.Frames[size_t(i)];
    // The bitmap may cover only part of the frame's rectangle, so its pixels are mapped back into
    // frame coordinates below.
    const TBitmap& image = gif.FrameImage(frame);
    EXPECT_EQ(frame.Left, reference.Left);
    EXPECT_EQ(frame.Top, reference.Top);
    int mismatches = 0;
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x) {
        // ImageLeft - Left is how far the bitmap starts inside the frame; with ImageLeft 2 and
        // Left 2, x = 1 gives fx = 1.
        const int fx = frame.ImageLeft() - frame.Left + x, fy = frame.ImageTop() - frame.Top + y;
        // The reference colours are stored row by row, reference.Width per row.
        const int64_t color = reference.Colors[size_t(fy) * size_t(reference.Width) + size_t(fx)];
        // Reference entries below zero are not compared; the others must equal the player's pixel
        // passed through testing::Opaque.
        if (color >= 0 && uint32_t(color) != testing::Opaque(image.PixelColor(x, y))) ++mismatches;
      }
    // Counting mismatches gives one failure per frame instead of one per pixel.
    EXPECT_EQ(mismatches, 0);
  }

  // The composed pictures, played, and sought backwards with nothing kept for reuse.
  const std::vector<testing::RgbaCanvas> expected = testing::ComposeGiflibFrames(theirs);
  // Playing in order and seeking backwards must both give the giflib composition, so state reused
  // between frames cannot hide a disposal error.
  for (const testing::PlayerOrder order :
       {testing::PlayerOrder::Play, testing::PlayerOrder::SeekBackwards}) {
    SCOPED_TRACE(order == testing::PlayerOrder::Play ? "played" : "sought backwards");
    const std::vector<testing::RgbaCanvas> ours = testing::ComposeWithPlayer(path, order);
    // Same count before pairing, so the loop below never reads past either list.
    ASSERT_EQ(ours.size(), expected.size());
    for (size_t i = 0; i < ours.size(); ++i)
      EXPECT_TRUE(ours[i] == expected[i]) << "composed frame " << i << " differs "
                                          << testing::FirstDifference(ours[i], expected[i]);
  }
}

// The test name comes from PeerCase::Name, which is why each Name must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Generated, PeerDecoders, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace quillon::testing
