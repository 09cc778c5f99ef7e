/*
 * Tests the frame exporter by writing the current frame in the format chosen from the file name's
 * extension, then reading the file back with an independent decoder and comparing its pixels with
 * the frame. The fixture gives the exporter a callback that returns frame_, so each test sets
 * frame_ before calling Save, which first selects the format from the path and then writes. Magic
 * names the format from the first four bytes, ReadBack decodes with giflib for GIF and with Qt
 * otherwise, and ErrorAgainst reduces the two pictures to a worst and a mean channel difference.
 * SetUp recreates an empty export folder under the test environment's root before each test.
 */
#include "library/frame_exporter.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "qt_test_environment.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

// A frame with smooth gradients and a few hard edges, so every channel varies.
TBitmap TestFrame(TPixelFormat format = TPixelFormat::Pf24) {
  // At 61 by 37, x*4 reaches 240 and y*6 reaches 216, so every channel stays within a byte; blue
  // jumps from 40 to 200 at x 30.
  TBitmap frame(61, 37);
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x)
      frame.SetPixelColor(x, y, TRgb{uint8_t(x * 4), uint8_t(y * 6), uint8_t(x < 30 ? 40 : 200)});
  frame.SetPixelFormat(format);
  return frame;
}

// 50 colours: a GIF holds it exactly.
TBitmap FewColorFrame() {
  // Red takes 10 steps (x/5 from 0 to 9) and green 5 (y/4 from 0 to 4); blue changes only with
  // red's step, so there are 10*5 = 50 colours.
  TBitmap frame(50, 20);
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x)
      frame.SetPixelColor(x, y,
                          TRgb{uint8_t(x / 5 * 25), uint8_t(y / 4 * 50), uint8_t(x / 25 * 200)});
  return frame;
}

std::string Magic(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes(4, '\0');
  file.read(bytes.data(), 4);
  if (bytes.compare(0, 2, "BM") == 0) return "bmp";
  if (bytes == "\x89PNG") return "png";
  if (bytes.compare(0, 3, "\xFF\xD8\xFF") == 0) return "jpeg";
  if (bytes == "GIF8") return "gif";
  // The stream fails when the file is missing or shorter than four bytes, which gives "none".
  return file ? "other" : "none";
}

// The file's pixels as an independent reader sees them: giflib for GIF, Qt's readers otherwise.
TBitmap ReadBack(const std::string& path) {
  TBitmap pixels;
  if (Magic(path) == "gif") {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return pixels;
    // Only a single-image GIF is read; otherwise the bitmap stays empty, which ErrorAgainst treats
    // as a size mismatch.
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1) {
      const SavedImage& image = gif->SavedImages[0];
      const ColorMapObject* map =
          image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
      pixels.SetSize(image.ImageDesc.Width, image.ImageDesc.Height);
      for (int y = 0; y < pixels.Height(); ++y)
        for (int x = 0; x < pixels.Width(); ++x) {
          const int index = image.RasterBits[y * pixels.Width() + x];
          // An index past the table's colour count reads as black instead of reading beyond the
          // map.
          const GifColorType c = index < map->ColorCount ? map->Colors[index] : GifColorType{};
          pixels.SetPixelColor(x, y, TRgb{c.Red, c.Green, c.Blue});
        }
    }
    DGifCloseFile(gif, &error);
    return pixels;
  }
  const QImage image(QString::fromStdString(path));
  if (image.isNull()) return pixels;
  pixels.SetSize(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      pixels.SetPixelColor(x, y, TRgb{uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))});
    }
  return pixels;
}

// How far the file's pixels are from the frame's: the largest and the mean channel difference.
struct TError {
  // The defaults exceed any channel difference, so a file that cannot be read or has the wrong
  // size fails both the exact and the mean checks.
  int Worst = 256;
  double Mean = 256;
};
TError ErrorAgainst(const std::string& path, const TBitmap& frame) {
  const TBitmap read = ReadBack(path);
  if (read.Width() != frame.Width() || read.Height() != frame.Height()) return {};
  TError error{0, 0};
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x) {
      const TRgb got = read.PixelColor(x, y);
      const TRgb want = frame.PixelColor(x, y);
      for (const int d :
           {std::abs(got.R - want.R), std::abs(got.G - want.G), std::abs(got.B - want.B)}) {
        error.Worst = std::max(error.Worst, d);
        error.Mean += d;
      }
    }
  // The sum covers three channels per pixel: for the 61 by 37 frame it is divided by 6771.
  error.Mean /= 3.0 * frame.Width() * frame.Height();
  return error;
}

class FrameExporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = TQtTestEnvironment::Root() + "/export/";
    // Clearing the folder keeps files from earlier tests out of the directory count in
    // FailedWriteKeepsTheEarlierFile.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }

  std::string Save(TFrameExporter& exporter, const std::string& name) {
    const std::string path = folder_ + name;
    // The format is selected before the write, because SaveFrame uses the current selection and an
    // unknown extension leaves the previous one in place.
    exporter.SelectFormat(path);
    exporter.SaveFrame(path);
    return path;
  }

  std::string folder_;
  TBitmap frame_ = TestFrame();
  // The callback reads frame_ when the save runs, so a test that assigns frame_ changes what the
  // next Save writes.
  TFrameExporter exporter_{nullptr, [this] { return frame_; }};
};

TEST_F(FrameExporterTest, EachFormatReadsBackAsTheFrame) {
  TBitmap fewColors32 = FewColorFrame();
  fewColors32.SetPixelFormat(TPixelFormat::Pf32);
  const struct {
    const char* Name;
    TBitmap Frame;
    const char* Format;
    double MeanTolerance;  // 0: every pixel exact
  } cases[] = {
      {"frame.bmp", TestFrame(), "bmp", 0},
      {"frame.png", TestFrame(), "png", 0},
      {"frame.jpg", TestFrame(), "jpeg", 1.0},
      {"halftone.png", TestFrame(TPixelFormat::Pf8), "png", 0},
      {"halftone.bmp", TestFrame(TPixelFormat::Pf8), "bmp", 0},
      // A paletted frame keeps its palette; up to 256 colours survive the quantizer exactly.
      {"halftone.gif", TestFrame(TPixelFormat::Pf8), "gif", 0},
      {"few.gif", FewColorFrame(), "gif", 0},
      {"few32.gif", fewColors32, "gif", 0},
      // Over 2000 colours, reduced to 256 with dithering: close on average.
      {"frame.gif", TestFrame(), "gif", 4.0},
  };
  for (const auto& c : cases) {
    // Assigning frame_ both feeds the exporter and sets the frame that ErrorAgainst compares
    // against.
    frame_ = c.Frame;
    const std::string path = Save(exporter_, c.Name);
    EXPECT_EQ(Magic(path), c.Format) << c.Name;
    const TError error = ErrorAgainst(path, frame_);
    if (c.MeanTolerance == 0)
      EXPECT_EQ(error.Worst, 0) << c.Name;
    else
      EXPECT_LE(error.Mean, c.MeanTolerance) << c.Name;
  }
}

TEST_F(FrameExporterTest, JpegIsWrittenAtFullQuality) {
  const std::string path = Save(exporter_, "frame.jpg");
  // Written by the same encoder at its default quality, the file is smaller and less exact.
  const std::string reference = folder_ + "reference.jpg";
  ASSERT_TRUE(QImage(QString::fromStdString(folder_ + "frame.jpg"))
                  .save(QString::fromStdString(reference), "jpeg", 75));
  EXPECT_GT(fs::file_size(path), fs::file_size(reference));
  EXPECT_LT(ErrorAgainst(path, frame_).Mean, ErrorAgainst(reference, frame_).Mean);
}

TEST_F(FrameExporterTest, UnknownExtensionKeepsTheLastFormat) {
  EXPECT_EQ(exporter_.FormatIndex(), 0);
  // No match at the start of the run: the start format BMP.
  EXPECT_EQ(Magic(Save(exporter_, "frame.jpeg")), "bmp");
  EXPECT_EQ(Magic(Save(exporter_, "frame.png")), "png");
  // The index follows the last matched extension: 4 after PNG and 1 after JPEG, and upper-case
  // extensions match as well.
  EXPECT_EQ(exporter_.FormatIndex(), 4);
  EXPECT_EQ(Magic(Save(exporter_, "FRAME.PNG")), "png");
  EXPECT_EQ(Magic(Save(exporter_, "frame.jpg")), "jpeg");
  EXPECT_EQ(Magic(Save(exporter_, "frame.JPG")), "jpeg");
  EXPECT_EQ(exporter_.FormatIndex(), 1);
}

TEST_F(FrameExporterTest, EmptyImageAreaWritesNothing) {
  frame_ = TBitmap();
  const std::string path = Save(exporter_, "frame.png");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(exporter_.FormatIndex(), 4);
  // An exporter with no frame callback writes nothing either.
  TFrameExporter withoutSource(nullptr, nullptr);
  withoutSource.SaveFrame(path);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(FrameExporterTest, FailedWriteKeepsTheEarlierFile) {
  for (const std::string name : {"frame.png", "frame.gif"}) {
    frame_ = FewColorFrame();
    const std::string path = Save(exporter_, name);
    const auto before = fs::file_size(path);
    // A folder that cannot take the temporary file: the save fails as a whole.
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    // The write check tells whether the lock took effect; a user that ignores folder permissions
    // would let the second save succeed.
    const bool enforced = access(folder_.c_str(), W_OK) != 0;
    frame_ = TestFrame();
    Save(exporter_, name);
    // Permissions are restored before the skip and the checks, so later saves and the next SetUp
    // can still write the folder.
    fs::permissions(folder_, fs::perms::owner_all);
    if (!enforced) GTEST_SKIP() << "folder permissions are not enforced for this user";
    EXPECT_EQ(fs::file_size(path), before) << name;
    EXPECT_EQ(ErrorAgainst(path, FewColorFrame()).Worst, 0) << name;
  }
  // Only the two first files remain: the failed saves leave no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
}

TEST_F(FrameExporterTest, MissingFolderWritesNothing) {
  for (const std::string name : {"missing/frame.png", "missing/frame.gif"}) {
    // SetUp leaves the export folder empty, so the "missing" subfolder does not exist.
    const std::string path = Save(exporter_, name);
    EXPECT_FALSE(fs::exists(path)) << name;
  }
}

}  // namespace
}  // namespace quillon::testing
