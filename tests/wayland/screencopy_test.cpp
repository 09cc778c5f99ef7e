// The wlr-screencopy source against a real headless sway: what it copies must be what grim,
// the compositor's own screenshot tool, sees there.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>

#include "platform/screen_source.h"
#include "platform/wlr_screen_source.h"
#include "session_test.h"
#include "shared/program_folder.h"
#include "support/wait_for.h"
#include "sway_session.h"

namespace quillon::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 640;
constexpr int kHeight = 400;

// Bands, blocks and a gradient, so a shifted, flipped or channel-swapped copy shows.
QImage Wallpaper() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      image.setPixel(x, y, qRgb(x * 255 / kWidth, y * 255 / kHeight, (x / 40 + y / 40) % 2 * 200));
  QPainter painter(&image);
  painter.fillRect(100, 60, 50, 30, QColor(255, 0, 0));
  painter.fillRect(500, 300, 90, 70, QColor(0, 0, 255));
  return image;
}

QImage ToImage(const TScreenPixels& pixels) {
  QImage image(pixels.Width, pixels.Height, QImage::Format_RGB32);
  for (int y = 0; y < pixels.Height; ++y)
    for (int x = 0; x < pixels.Width; ++x) {
      const uint8_t* p = pixels.Bits + y * pixels.Stride + x * 4;
      image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
    }
  return image;
}

class ScreencopyTest : public TSessionTest<TSwaySession> {
 protected:
  static void SetUpTestSuite() { session_ = std::make_unique<TSwaySession>(Wallpaper()); }
};

TEST_F(ScreencopyTest, CopiesWhatGrimSeesAndBlackOffTheScreen) {
  // swaybg paints a moment after sway starts.
  const QImage whole = Wallpaper();
  for (int tries = 0; tries < 100 && session_->Grim(0, 0, kWidth, kHeight) != whole; ++tries)
    usleep(100000);
  ASSERT_EQ(session_->Grim(0, 0, kWidth, kHeight), whole) << "swaybg did not paint";

  std::string problem;
  auto source = TWlrScreenSource::Open(session_->WaylandDisplay().c_str(), problem);
  ASSERT_TRUE(source) << problem;
  struct Case {
    int X, Y, W, H;
  } cases[] = {
      {0, 0, kWidth, kHeight},  // the whole output
      {97, 55, 61, 41},         // odd sizes around a block
      {1, 1, 1, 1},             // one pixel
  };
  for (const Case& c : cases) {
    const QImage copied = ToImage(source->CopyArea(c.X, c.Y, c.W, c.H));
    EXPECT_EQ(copied, session_->Grim(c.X, c.Y, c.W, c.H)) << c.X << "," << c.Y << " " << c.W;
    EXPECT_EQ(copied, whole.copy(c.X, c.Y, c.W, c.H));
  }
  // Reaching past the bottom right corner: the part off the output is black.
  const QImage corner = ToImage(source->CopyArea(kWidth - 30, kHeight - 20, 50, 40));
  QImage expected(50, 40, QImage::Format_RGB32);
  expected.fill(Qt::black);
  QPainter(&expected).drawImage(0, 0, whole.copy(kWidth - 30, kHeight - 20, 30, 20));
  EXPECT_EQ(corner, expected);
  EXPECT_EQ(source->CopyArea(0, 0, 0, 10).Bits, nullptr);
}

TEST(ScaledScreencopyTest, SamplesAnOutputScaledByTwoDownToItsLogicalSize) {
  TSwaySession session(Wallpaper(), "output HEADLESS-1 scale 2\n");
  ASSERT_EQ(session.Problem(), "");
  constexpr int kLogicalWidth = kWidth / 2, kLogicalHeight = kHeight / 2;
  // grim gives the output's own pixels, twice the logical size each way.
  QImage full;
  for (int tries = 0; tries < 100; ++tries) {
    full = session.Grim(0, 0, kLogicalWidth, kLogicalHeight);
    if (full.size() == QSize(kWidth, kHeight) && full.pixel(110, 70) == qRgb(255, 0, 0)) break;
    usleep(100000);
  }
  ASSERT_EQ(full.size(), QSize(kWidth, kHeight));
  std::string problem;
  auto source = TWlrScreenSource::Open(session.WaylandDisplay().c_str(), problem);
  ASSERT_TRUE(source) << problem;
  const QImage copied = ToImage(source->CopyArea(30, 20, 100, 80));
  ASSERT_EQ(copied.size(), QSize(100, 80));
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x)
      ASSERT_EQ(copied.pixel(x, y), full.pixel(2 * (30 + x), 2 * (20 + y))) << x << "," << y;
}

// Outputs change while the program runs: each copy must follow the layout as it is then.
class ChangingOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.Problem(), "");
    ASSERT_TRUE(WaitFor([&] { return session_.Grim(0, 0, kWidth, kHeight) == Wallpaper(); }, 10s))
        << "swaybg did not paint";
    std::string problem;
    source_ = TWlrScreenSource::Open(session_.WaylandDisplay().c_str(), problem);
    ASSERT_TRUE(source_) << problem;
  }

  // Whether a copy of the area equals what grim sees there (after the compositor and swaybg
  // have settled on the new layout).
  bool CopiesWhatGrimSees(int x, int y, int w, int h) {
    return WaitFor(
        [&] {
          const QImage seen = session_.Grim(x, y, w, h);
          return !seen.isNull() && ToImage(source_->CopyArea(x, y, w, h)) == seen &&
                 session_.Grim(x, y, w, h) == seen;
        },
        10s);
  }

  TSwaySession session_{Wallpaper()};
  std::unique_ptr<TWlrScreenSource> source_;
};

TEST_F(ChangingOutputsTest, AnOutputAddedAfterOpeningIsCopied) {
  ASSERT_TRUE(session_.SwayMsg("create_output"));
  ASSERT_TRUE(session_.SwayMsg("output HEADLESS-2 mode 320x200 position " + std::to_string(kWidth) +
                               " 0 bg " + session_.RuntimeFolder() + "/wallpaper.png stretch"));
  ASSERT_TRUE(WaitFor(
      [&] {
        const QImage seen = session_.Grim(kWidth + 150, 100, 1, 1);
        return !seen.isNull() && seen.pixel(0, 0) != qRgb(0, 0, 0);
      },
      10s))
      << "swaybg did not paint the added output";
  // Across both outputs; wholly on the new one.
  EXPECT_TRUE(CopiesWhatGrimSees(kWidth - 50, 20, 100, 60));
  EXPECT_TRUE(CopiesWhatGrimSees(kWidth + 10, 30, 120, 90));
}

TEST_F(ChangingOutputsTest, ATurnedOutputIsCopiedTheWayItShows) {
  // Each turn differs from the others, so a copy turned the wrong way shows.
  for (const char* transform : {"90", "270", "180", "flipped", "flipped-90", "normal"}) {
    ASSERT_TRUE(session_.SwayMsg(std::string("output HEADLESS-1 transform ") + transform));
    EXPECT_TRUE(CopiesWhatGrimSees(30, 50, 170, 110)) << "transform " << transform;
  }
}

TEST(ScaledScreencopyTest, TheFirstCopyAfterAScaleChangeUsesTheNewSize) {
  TSwaySession session(Wallpaper(), "output HEADLESS-1 scale 2\n");
  ASSERT_EQ(session.Problem(), "");
  std::string problem;
  auto source = TWlrScreenSource::Open(session.WaylandDisplay().c_str(), problem);
  ASSERT_TRUE(source) << problem;
  ASSERT_TRUE(session.SwayMsg("output HEADLESS-1 scale 1"));
  // At once: the output measures kWidth x kHeight now, twice its old logical size, so the
  // area's right part, beyond the old edge, shows the output rather than black.
  const QImage copied = ToImage(source->CopyArea(kWidth / 2 - 20, 20, 60, 40));
  ASSERT_EQ(copied.size(), QSize(60, 40));
  for (int row = 0; row < 40; ++row)
    for (int column = 20; column < 60; ++column)
      ASSERT_NE(copied.pixel(column, row), qRgb(0, 0, 0)) << column << "," << row;
}

TEST_F(ScreencopyTest, WaylandSessionWithoutPortalChoosesScreencopy) {
  setenv("WAYLAND_DISPLAY", session_->WaylandDisplay().c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillon-bus", 1);
  const TScreenSourceChoice choice = OpenScreenSource(ProgramFolder() + ".screencast-token");
  EXPECT_EQ(choice.Message, "");
  EXPECT_NE(dynamic_cast<TWlrScreenSource*>(choice.Source.get()), nullptr);
}

TEST(ScreenSourceChoiceTest, WaylandSessionWithNothingThatSeesTheScreenSaysSo) {
  setenv("WAYLAND_DISPLAY", "/nonexistent/wayland-0", 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillon-bus", 1);
  const TScreenSourceChoice choice = OpenScreenSource(ProgramFolder() + ".screencast-token");
  EXPECT_NE(choice.Message.find("only the windows of X11 programs"), std::string::npos)
      << choice.Message;
  ASSERT_TRUE(choice.Source);
  // Where the portal was asked already, its reason reaches the user.
  const TScreenSourceChoice after = OpenScreenSource(
      ProgramFolder() + ".screencast-token", "the shared screen sent no picture within 3 seconds");
  EXPECT_NE(after.Message.find("(the shared screen sent no picture within 3 seconds;"),
            std::string::npos)
      << after.Message;
}

}  // namespace
}  // namespace quillon::testing
