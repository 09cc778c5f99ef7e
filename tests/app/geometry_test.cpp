#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/image_area.h"
#include "app/viewfinder.h"
#include "platform/window_dragger.h"
#include "platform/x11_screen.h"
#include "session/capture_geometry.h"

namespace quillon::testing {
namespace {

TEST(FitRectTest, KeepsTheAspectRatioWithEqualBands) {
  struct Case {
    int AreaW, AreaH, PicW, PicH;
    QRect Expected;
  } cases[] = {
      {100, 100, 200, 100, QRect(0, 25, 100, 50)},  // wide picture: bands above and below
      {100, 100, 100, 200, QRect(25, 0, 50, 100)},  // tall picture: bands left and right
      {100, 50, 200, 100, QRect(0, 0, 100, 50)},    // same shape: no bands
      {100, 103, 100, 100, QRect(0, 2, 100, 99)},   // band 1.5 rounds to the even 2
      {100, 101, 100, 100, QRect(0, 0, 100, 101)},  // band 0.5 rounds to the even 0
      {623, 212, 320, 200, QRect(142, 0, 339, 212)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitRect(c.AreaW, c.AreaH, c.PicW, c.PicH), c.Expected)
        << c.AreaW << "x" << c.AreaH << " for " << c.PicW << "x" << c.PicH;
  EXPECT_TRUE(FitRect(100, 100, 0, 10).isNull());
}

TEST(ViewfinderGeometryTest, HoleKeepsFrameAndToolbarStrip) {
  EXPECT_EQ(SeeThroughRect(631, 284, 4), (TEdges{8, 8, 623, 246}));
  // The capture area of a window anywhere on the screen is its see-through rectangle there.
  for (QSize size : {QSize(631, 284), QSize(200, 100), QSize(1000, 700)}) {
    const int x = 37, y = 12, e = kViewfinderBorder;
    const TEdges hole = SeeThroughRect(size.width(), size.height(), e);
    const TEdges outer{x, y, x + size.width(), y + size.height()};
    EXPECT_EQ(CaptureArea(outer, size.width() - 2 * e),
              (TEdges{x + hole.Left, y + hole.Top, x + hole.Right, y + hole.Bottom}));
    EXPECT_EQ(outer.Bottom - (y + hole.Bottom), 2 * e + kToolbarHeight);
  }
}

TEST(ScaleTest, FactorsRoundHalfToEven) {
  struct Case {
    double Ratio;
    int Factor;
  } cases[] = {{1.0, 100},   {1.25, 125}, {1.5, 150},  {2.0, 200},         {1.125, 112},
               {1.375, 138}, {0.0, 100},  {-1.0, 100}, {std::nan(""), 100}};
  for (const Case& c : cases)
    EXPECT_EQ(ScaleFactorsForRatio(c.Ratio), (TScaleFactors{c.Factor, c.Factor})) << c.Ratio;
}

TEST(ScaleTest, DeviceRectTruncates) {
  EXPECT_EQ(DeviceRect({100, 100, 500, 400}, {100, 100}), (TDeviceRect{100, 100, 400, 300}));
  EXPECT_EQ(DeviceRect({100, 100, 300, 200}, {150, 150}), (TDeviceRect{150, 150, 300, 150}));
  EXPECT_EQ(DeviceRect({1, 1, 4, 4}, {125, 125}), (TDeviceRect{1, 1, 3, 3}));
}

TEST(WindowDraggerTest, ResizedGeometryFollowsDraggedEdgesOnly) {
  const QRect start(100, 100, 300, 200);
  const QSize minimum(120, 90);
  EXPECT_EQ(ResizedGeometry(start, Qt::RightEdge, {50, 40}, minimum), QRect(100, 100, 350, 200));
  EXPECT_EQ(ResizedGeometry(start, Qt::LeftEdge | Qt::TopEdge, {-10, 20}, minimum),
            QRect(90, 120, 310, 180));
  EXPECT_EQ(ResizedGeometry(start, Qt::BottomEdge, {0, -500}, minimum), QRect(100, 100, 300, 90));
  // The left edge stops where the minimum width begins; the right edge stays put.
  EXPECT_EQ(ResizedGeometry(start, Qt::LeftEdge, {400, 0}, minimum), QRect(280, 100, 120, 200));
}

TEST(OutputNameTest, DateAndTimeNameNeverReplacesAnEarlierFile) {
  QTemporaryDir temp;
  const QString folder = temp.path() + "/";
  const QDateTime now(QDate(2024, 3, 5), QTime(14, 7, 59));
  const QString first = OutputNameIn(folder, now);
  EXPECT_EQ(first, folder + "05_03_2024 14_07.gif");
  QFile(first).open(QIODevice::WriteOnly);
  const QString second = OutputNameIn(folder, now);
  EXPECT_EQ(second, folder + "05_03_2024 14_07 (2).gif");
  QFile(second).open(QIODevice::WriteOnly);
  EXPECT_EQ(OutputNameIn(folder, now), folder + "05_03_2024 14_07 (3).gif");
  // A folder of that name is taken too.
  QDir(folder).mkdir("31_12_2025 23_59.gif");
  EXPECT_EQ(OutputNameIn(folder, QDateTime(QDate(2025, 12, 31), QTime(23, 59))),
            folder + "31_12_2025 23_59 (2).gif");
  // And a link that leads nowhere.
  QFile::link(folder + "nowhere.gif", folder + "01_01_2026 00_00.gif");
  EXPECT_EQ(OutputNameIn(folder, QDateTime(QDate(2026, 1, 1), QTime(0, 0))),
            folder + "01_01_2026 00_00 (2).gif");
}

TEST(DrawCursorTest, BlendsPremultipliedPixelsAtTheCornerAndClips) {
  // A 3 x 3 screen area of grey 200, and a 2 x 2 cursor: opaque white, half-transparent grey,
  // fully transparent, opaque black.
  std::vector<uint8_t> bits(3 * 3 * 4, 200);
  const TScreenPixels area{bits.data(), 12, 3, 3};
  TCursorImage cursor;
  cursor.Width = cursor.Height = 2;
  cursor.Argb = {0xFFFFFFFF, 0x80404040, 0x00000000, 0xFF000000};
  auto grey = [&](int x, int y) { return bits[size_t(y) * 12 + size_t(x) * 4]; };

  DrawCursor(cursor, 1, 1, area);  // the image's corner at (1, 1): it covers (1..2, 1..2)
  EXPECT_EQ(grey(1, 1), 255);
  EXPECT_EQ(grey(2, 1), 64 + 100);  // 64 + 200 * 127 / 255, rounded
  EXPECT_EQ(grey(1, 2), 200);
  EXPECT_EQ(grey(2, 2), 0);
  EXPECT_EQ(grey(0, 0), 200);

  std::fill(bits.begin(), bits.end(), 200);
  DrawCursor(cursor, -1, -1, area);  // only its last pixel is on the area
  EXPECT_EQ(grey(0, 0), 0);
  EXPECT_EQ(std::count(bits.begin(), bits.end(), 200), 36 - 3);  // blue, green, red of (0, 0)
  std::fill(bits.begin(), bits.end(), 200);
  DrawCursor(cursor, 3, 0, area);  // wholly beside it
  EXPECT_EQ(std::count(bits.begin(), bits.end(), 200), 36);
}

}  // namespace
}  // namespace quillon::testing
