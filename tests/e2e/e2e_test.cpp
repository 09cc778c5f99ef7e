// Drives the real program under Xvfb as a person would: xdotool moves the window and clicks the
// buttons; what it saved is read back with giflib, what it shows with ImageMagick's screenshot.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QClipboard>
#include <QColor>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "support/child_process.h"
#include "support/desktop_test.h"
#include "support/giflib_frames.h"
#include "support/halftone_rgb.h"
#include "support/main_window.h"
#include "support/program_folder.h"
#include "support/record_by_hand.h"
#include "support/screen_painter.h"
#include "support/x_desktop.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

QImage Screenshot() {
  const std::string path =
      (fs::temp_directory_path() / ("quillon_e2e_" + std::to_string(getpid()) + ".png")).string();
  OutputOf("import -window root " + path + " 2>/dev/null");
  QImage image(QString::fromStdString(path));
  fs::remove(path);
  return image.convertToFormat(QImage::Format_RGB32);
}

uint32_t ShownAt(const QImage& screen, TPoint p) {
  return screen.pixel(p.X, p.Y) & 0xFFFFFF;
}

// The pattern of the screen painter that `frame` shows at `hole` of the screen, mapped to the
// halftone palette (or exactly, without `halftone`); nothing when it is none of them.
std::optional<int> PatternShown(
    const std::vector<uint32_t>& frame, const TWindowPlace& hole,
    TScreenPainter::TPicture picture = TScreenPainter::TPicture::Gradients, bool halftone = true) {
  for (int k = 0; k < TScreenPainter::kPatterns; ++k) {
    bool same = true;
    for (int y = 0; y < hole.Height && same; ++y)
      for (int x = 0; x < hole.Width && same; ++x) {
        const TRgb c = TScreenPainter::ColorAt(hole.X + x, hole.Y + y, k, picture);
        same = frame[size_t(y) * hole.Width + x] == (halftone ? HalftoneOf(c) : RgbOf(c));
      }
    if (same) return k;
  }
  return std::nullopt;
}

class EndToEndTest : public TDesktopTest {
 protected:
  explicit EndToEndTest(bool windowManager = false) : TDesktopTest(windowManager) {}
  void SetUp() override {
    TDesktopTest::SetUp();
    painter_ = std::make_unique<TScreenPainter>();
    ASSERT_TRUE(painter_->Started());
  }

  // Drags the viewfinder by its toolbar until its top left corner is at (x, y).
  void DragWindowTo(TWindowPlace& window, int x, int y) const {
    ASSERT_TRUE(desktop_.DragWindow(window, ToolbarGrip(window), x - window.X, y - window.Y,
                                    [&] { return desktop_.FindWindow(); }))
        << "the window did not follow the drag: " << window.X << "," << window.Y;
  }

  std::unique_ptr<TScreenPainter> painter_;
};

TEST_F(EndToEndTest, RecordsWhatShowsThroughTheViewfinderAndPlaysIt) {
  StartQuillon();
  std::optional<TWindowPlace> window;
  ASSERT_TRUE(WaitFor([&] { return (window = desktop_.FindWindow()).has_value(); }, 20s))
      << "no Quillon window";
  ASSERT_EQ(fs::file_size(folder_ / "Setings.ini"), 85u);  // the defaults, at first start
  EXPECT_FALSE(fs::exists(folder_ / "Gifs"));

  // Drag the viewfinder by its toolbar so its see-through area covers the painted block.
  const int targetX = 100, targetY = 100;
  ASSERT_NO_FATAL_FAILURE(DragWindowTo(*window, targetX, targetY));

  // The hole shows the screen beneath; the frame is teal; the toolbar covers the bottom strip.
  const TWindowPlace hole = HoleOf(*window);
  const int holeRight = hole.X + hole.Width, holeBottom = hole.Y + hole.Height;
  {
    const QImage screen = Screenshot();
    ASSERT_FALSE(screen.isNull());
    for (TPoint p : {TPoint{hole.X, hole.Y}, TPoint{holeRight - 1, holeBottom - 1},
                     TPoint{hole.X + 20, holeBottom - 20}})
      EXPECT_EQ(ShownAt(screen, p), RgbOf(TScreenPainter::ColorAt(p.X, p.Y, 0)))
          << "screen under the hole covered at " << p.X << "," << p.Y;
    EXPECT_EQ(ShownAt(screen, FrameOf(*window)), 0x008080u);
    EXPECT_EQ(ShownAt(screen, {targetX + 1, holeBottom + 1}), 0x008080u);
    const TPoint toolbar = ToolbarGrip(*window);
    EXPECT_NE(ShownAt(screen, toolbar), RgbOf(TScreenPainter::ColorAt(toolbar.X, toolbar.Y, 0)));
  }

  // Snapshot: the area at full colour on the clipboard, and a message box.
  {
    static int argc = 1;
    static char name[] = "app_e2e_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);  // to read the clipboard
    desktop_.Click(ViewfinderButton(*window, kSnapshotButtonLeft));
    ASSERT_TRUE(WaitFor([&] { return !desktop_.WindowsNamed("^Information$").empty(); }, 20s))
        << "no message box";
    const QImage snapshot =
        QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    desktop_.KeysTo("^Information$", "Return");
    EXPECT_TRUE(WaitFor([&] { return desktop_.WindowsNamed("^Information$").empty(); }, 10s));
    ASSERT_EQ(snapshot.size(), QSize(hole.Width, hole.Height));
    int compared = 0;
    for (int y = 0; y < snapshot.height(); y += 3)
      for (int x = 0; x < snapshot.width(); x += 3) {
        const int sx = hole.X + x, sy = hole.Y + y;
        if (TScreenPainter::ColorAt(sx, sy, 0) != TScreenPainter::ColorAt(sx, sy, 1)) continue;
        ASSERT_EQ(snapshot.pixel(x, y) & 0xFFFFFF, RgbOf(TScreenPainter::ColorAt(sx, sy, 0)))
            << "snapshot pixel " << x << "," << y;
        ++compared;
      }
    EXPECT_GT(compared, 10000);
  }

  // Record, wait, Record; the pointer stays on the Record button, outside the area.
  const TPoint record = ViewfinderButton(*window, kRecordButtonLeft);
  const QDateTime started = QDateTime::currentDateTime();
  desktop_.Click(record);
  std::this_thread::sleep_for(1500ms);
  desktop_.Click(record);

  const std::vector<fs::path> gifs = folder_.WaitForGifs(0);
  ASSERT_FALSE(gifs.empty()) << "no GIF saved";
  ASSERT_EQ(gifs.size(), 1u);
  const QDateTime saved = QDateTime::currentDateTime();
  const std::string name = gifs[0].filename().string();
  EXPECT_TRUE(name == started.toString("dd_MM_yyyy HH_mm.gif").toStdString() ||
              name == saved.toString("dd_MM_yyyy HH_mm.gif").toStdString())
      << name;

  const auto gif = ReadWithGiflib(gifs[0].string());
  const int width = hole.Width, height = hole.Height;
  ASSERT_EQ(gif.Width, width);
  ASSERT_EQ(gif.Height, height);
  ASSERT_GE(gif.Frames.size(), 3u) << "about ten ticks of 150 ms were expected";
  EXPECT_TRUE(gif.LoopsForever);
  // Each frame lasts until the next one on the clock: together the 1.5 s between the clicks.
  int total = 0;
  for (int delay : gif.Delays) total += delay;
  EXPECT_NEAR(total, 150, 30);

  // Every frame is the area exactly, mapped to the halftone palette, for one of the patterns:
  // no frame, toolbar or cursor pixel in it. Successive frames show different patterns.
  std::set<int> patterns;
  for (size_t i = 0; i < gif.Frames.size(); ++i) {
    const std::optional<int> match = PatternShown(gif.Frames[i], hole);
    EXPECT_TRUE(match.has_value()) << "frame " << i << " is not the screen area";
    if (match) patterns.insert(*match);
  }
  EXPECT_GE(patterns.size(), 2u);

  // The window is now the player, paused on the first frame: the image area shows it where the
  // hole was, and the player controls are on the toolbar.
  QImage screen;
  const TPoint play = PlayerButton(*window, kPlayButtonLeft);
  const TPoint playCorner{play.X - kButtonSide / 2 + 2, play.Y - kButtonSide / 2 + 2};
  ASSERT_TRUE(WaitFor(
      [&] {
        screen = Screenshot();
        return ShownAt(screen, playCorner) == 0x808080u;
      },
      20s))
      << "no Play button on the toolbar";
  // The image area fills the window above the toolbar and shows the frame scaled smoothly with
  // its aspect kept; compare with the frame scaled the same way.
  QImage first(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      first.setPixel(x, y, 0xFF000000u | gif.Frames[0][size_t(y) * width + x]);
  const int areaWidth = window->Width, areaHeight = window->Height - kToolbarHeight;
  const double ratio = double(height) / width;
  ASSERT_GE(areaHeight, areaWidth * ratio) << "the test expects bands above and below";
  const int band = int(std::nearbyint((areaHeight - ratio * areaWidth) / 2));
  const QImage expected = first.scaled(areaWidth, areaHeight - 2 * band, Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
  const QImage shown = screen.copy(targetX, targetY + band, expected.width(), expected.height());
  double difference = 0;
  for (int y = 0; y < expected.height(); ++y)
    for (int x = 0; x < expected.width(); ++x) {
      const QRgb e = expected.pixel(x, y), s = shown.pixel(x, y);
      difference += std::abs(qRed(e) - qRed(s)) + std::abs(qGreen(e) - qGreen(s)) +
                    std::abs(qBlue(e) - qBlue(s));
    }
  difference /= 3.0 * expected.width() * expected.height();
  EXPECT_LT(difference, 2.0) << "the player does not show the first frame";

  // Right-click the image area, "Open gif list": the list shows the new recording selected, with
  // its information line under it.
  const TPoint area{targetX + areaWidth / 2, targetY + areaHeight / 2};
  desktop_.ChooseFromPopup(area, 0);
  std::optional<TWindowPlace> list;
  ASSERT_TRUE(WaitFor([&] { return (list = desktop_.FindWindow("^Gifs list$")).has_value(); }, 10s))
      << "no Gifs list";
  EXPECT_EQ(list->X, 35);
  EXPECT_EQ(list->Y, 105);
  EXPECT_EQ(list->Width, 171);
  EXPECT_EQ(list->Height, 247);
  std::this_thread::sleep_for(500ms);
  screen = Screenshot();
  // The list's one row is highlighted: saturated pixels in the first row, none below it.
  auto saturated = [&](int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = list->X + 8; x < list->X + list->Width - 8; ++x)
        count += QColor(screen.pixel(x, y)).hsvSaturation() > 100;
    return count;
  };
  EXPECT_GT(saturated(list->Y + 8, list->Y + 20), 200) << "the recording is not selected";
  EXPECT_EQ(saturated(list->Y + 40, list->Y + list->Height - 30), 0);
  // The information line holds text: dark pixels in the strip along the bottom.
  int dark = 0;
  for (int y = list->Y + list->Height - 20; y < list->Y + list->Height - 5; ++y)
    for (int x = list->X + 5; x < list->X + list->Width - 5; ++x)
      dark += qGray(screen.pixel(x, y)) < 100;
  EXPECT_GT(dark, 50) << "no information line";

  // Choosing the recording set it playing; Pause holds one frame in the image area. "Save frame
  // image as", a name ending in .png: the file holds exactly that frame, as the screen shows it.
  desktop_.Click(PlayerButton(*window, kPauseButtonLeft));
  std::this_thread::sleep_for(500ms);
  screen = Screenshot();
  const fs::path png = folder_ / "shown frame.png";
  desktop_.ChooseFromPopup(area, 2);
  ASSERT_TRUE(WaitFor([&] { return desktop_.FindWindow("^Save file$").has_value(); }, 10s))
      << "no save dialog";
  std::this_thread::sleep_for(500ms);
  desktop_.Run("xdotool type --delay 30 '" + png.string() + "'");
  // A completion list may take the first Return; a second one accepts the name.
  for (int attempt = 0; attempt < 2 && !fs::exists(png); ++attempt) {
    std::this_thread::sleep_for(300ms);
    desktop_.Keys("Return");
    WaitFor([&] { return fs::exists(png); }, 3s);
  }
  ASSERT_TRUE(fs::exists(png)) << "no PNG written";
  const QImage exported =
      QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(exported.width(), width);
  ASSERT_EQ(exported.height(), height);
  bool isAFrame = false;
  for (const std::vector<uint32_t>& frame : gif.Frames) {
    bool same = true;
    for (int y = 0; y < height && same; ++y)
      for (int x = 0; x < width && same; ++x)
        same = (exported.pixel(x, y) & 0xFFFFFF) == frame[size_t(y) * width + x];
    isAFrame = isAFrame || same;
  }
  EXPECT_TRUE(isAFrame) << "the PNG is none of the recording's frames";
  const QImage exportedShown = exported.scaled(expected.width(), expected.height(),
                                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage paused = screen.copy(targetX, targetY + band, expected.width(), expected.height());
  // Compared right of the Gifs list, which covers the area's left part.
  const int visibleLeft = std::max(0, list->X + list->Width - targetX);
  ASSERT_LT(visibleLeft, expected.width() / 2);
  double exportedDifference = 0;
  for (int y = 0; y < expected.height(); ++y)
    for (int x = visibleLeft; x < expected.width(); ++x) {
      const QRgb e = exportedShown.pixel(x, y), s = paused.pixel(x, y);
      exportedDifference += std::abs(qRed(e) - qRed(s)) + std::abs(qGreen(e) - qGreen(s)) +
                            std::abs(qBlue(e) - qBlue(s));
    }
  exportedDifference /= 3.0 * (expected.width() - visibleLeft) * expected.height();
  EXPECT_LT(exportedDifference, 2.0) << "the PNG is not the frame shown";
}

// Holds Ctrl+Alt+Shift+F9 on the root window, as another program that uses it would.
class TKeyHolder {
 public:
  TKeyHolder() {
    connection_ = xcb_connect(nullptr, nullptr);
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, uint8_t(count)),
        nullptr);
    if (!mapping) return;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    for (int i = 0; i < count * mapping->keysyms_per_keycode && !held_; ++i)
      if (keysyms[i] == 0xFFC6) {  // F9
        const auto keycode = xcb_keycode_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
        held_ = !xcb_request_check(
            connection_,
            xcb_grab_key_checked(connection_, 1, root,
                                 XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT,
                                 keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
      }
    free(mapping);
  }
  ~TKeyHolder() { xcb_disconnect(connection_); }
  bool Held() const { return held_; }

 private:
  xcb_connection_t* connection_;
  bool held_ = false;
};

TEST_F(EndToEndTest, AShortcutHeldByAnotherProgramIsReportedOnce) {
  const TKeyHolder holder;
  ASSERT_TRUE(holder.Held());
  StartQuillon();
  auto windows = [&] { return desktop_.WindowsNamed().size(); };
  // The viewfinder and one message box.
  ASSERT_TRUE(WaitFor([&] { return windows() == 2; }, 20s)) << "no message";
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(windows(), 2u);
}

// With "ColorReduction=8" a screen of a few dozen colours off the halftone cube, with text,
// records exactly: every frame is the area in its own colours.
TEST_F(EndToEndTest, QuantizeWindowsRecordsFewColorsExactly) {
  painter_.reset();
  painter_ = std::make_unique<TScreenPainter>(TScreenPainter::TPicture::FewColors);
  ASSERT_TRUE(painter_->Started());
  folder_.WriteSettings({"[Optimization]", "Crop=1", "Merge=1", "Cleanup=1", "ColorMap=1",
                         "ColorReduction=8", "Timer=150"});
  StartQuillon();
  std::optional<TWindowPlace> window;
  ASSERT_TRUE(WaitFor([&] { return (window = desktop_.FindWindow()).has_value(); }, 20s))
      << "no Quillon window";
  ASSERT_NO_FATAL_FAILURE(DragWindowTo(*window, 100, 100));

  const GiflibAnimation gif =
      RecordByHand(desktop_, ViewfinderButton(*window, kRecordButtonLeft), 1500ms, folder_);
  const TWindowPlace hole = HoleOf(*window);
  ASSERT_EQ(gif.Width, hole.Width);
  ASSERT_EQ(gif.Height, hole.Height);
  ASSERT_GE(gif.Frames.size(), 3u);
  std::set<int> patterns;
  for (size_t i = 0; i < gif.Frames.size(); ++i) {
    const std::optional<int> match =
        PatternShown(gif.Frames[i], hole, TScreenPainter::TPicture::FewColors, false);
    EXPECT_TRUE(match.has_value()) << "frame " << i << " is not the screen area exactly";
    if (match) patterns.insert(*match);
  }
  EXPECT_GE(patterns.size(), 2u);
}

TEST_F(EndToEndTest, InformationSwitchShowsOnlyTheBoxAndEnds) {
  TChildProcess& information = StartQuillon({"/ih"});
  ASSERT_TRUE(WaitFor([&] { return !desktop_.WindowsNamed("^Quillon Info$").empty(); }, 20s))
      << "no information box";
  EXPECT_FALSE(desktop_.FindWindow().has_value());
  desktop_.KeysTo("^Quillon Info$", "Return");
  EXPECT_EQ(information.WaitForExit(10s), 0);
  EXPECT_FALSE(fs::exists(folder_ / "Setings.ini"));

  // Any other spelling starts the program.
  StartQuillon({"/IH"});
  EXPECT_TRUE(WaitFor([&] { return desktop_.FindWindow().has_value(); }, 20s));
}

// On a desktop with a window manager (run under with_openbox.sh), never placing the window from
// outside: only the user's drags move it.
class WindowManagerTest : public EndToEndTest {
 protected:
  WindowManagerTest() : EndToEndTest(true) {}

  // Records for about a second with the Record button at `button` and returns the new GIF.
  GiflibAnimation Record(TPoint button) const {
    return RecordByHand(desktop_, button, 1200ms, folder_);
  }

  // An xterm at `geometry` (columns x rows + x + y), ended with the test.
  // Starts a terminal and waits until its shell has drawn its prompt: on a busy machine that
  // comes well after the window, and a recording would then see it appear.
  void StartXterm(const std::string& geometry) {
    Start({"xterm", "-geometry", geometry, "-title", kTerminal});
    std::optional<TTruePlace> place;
    ASSERT_TRUE(WaitFor(
        [&] {
          place = desktop_.TruePlace(kTerminalTitle);
          return place.has_value();
        },
        20s))
        << "no xterm";
    const QRect area(place->X, place->Y, place->Width, place->Height);
    QImage before = Screenshot().copy(area);
    EXPECT_TRUE(WaitFor(
        [&] {
          std::this_thread::sleep_for(500ms);
          QImage now = Screenshot().copy(area);
          const bool still = now == before;
          before = std::move(now);
          return still;
        },
        20s))
        << "the terminal keeps changing";
  }

  static constexpr const char* kTerminal = "e2e terminal";
  static constexpr const char* kTerminalTitle = "^e2e terminal$";

  // Every frame is the hole of the viewfinder at `place` (scale: device pixels per logical
  // pixel) as the screen showed it; returns the patterns seen.
  std::set<int> ExpectFramesShowTheHole(const GiflibAnimation& gif, const TTruePlace& place,
                                        int scale) {
    const TWindowPlace hole = HoleOf(place, scale);
    EXPECT_EQ(gif.Width, hole.Width);
    EXPECT_EQ(gif.Height, hole.Height);
    std::set<int> patterns;
    if (gif.Width != hole.Width || gif.Height != hole.Height) return patterns;
    for (size_t i = 0; i < gif.Frames.size(); ++i) {
      const std::optional<int> k = PatternShown(gif.Frames[i], hole);
      EXPECT_TRUE(k.has_value()) << "frame " << i << " is not the hole at " << hole.X << ","
                                 << hole.Y;
      if (k) patterns.insert(*k);
    }
    return patterns;
  }
};

TEST_F(WindowManagerTest, RecordsTheHoleWhereverTheWindowIsAndKeepsItsPlace) {
  const TTruePlace start = StartPlaced();
  ASSERT_GT(start.Width, 0);

  // Recorded where the window manager put it, before any move.
  ExpectFramesShowTheHole(Record(ViewfinderButton(start, kRecordButtonLeft)), start, 1);

  // The player keeps the viewfinder's outer rectangle, decorations included, and so does the
  // way back, however often.
  for (int round = 0; round < 2; ++round) {
    std::optional<TTruePlace> player;
    EXPECT_TRUE(WaitFor(
        [&] {
          player = desktop_.TruePlace();
          return player && player->Top > 0 && player->Outer() == start.Outer();
        },
        10s))
        << "the player's outer rectangle moved or grew, round " << round;
    if (!player) break;
    desktop_.Click(PlayerButton(*player, kModeButtonLeft));
    std::optional<TTruePlace> viewfinder;
    EXPECT_TRUE(WaitFor(
        [&] {
          viewfinder = desktop_.TruePlace();
          return viewfinder && viewfinder->Top == 0 && TWindowPlace(*viewfinder) == start;
        },
        10s))
        << "the viewfinder came back elsewhere, round " << round;
    if (round == 0)
      desktop_.Click(ViewfinderButton(start, kModeButtonLeft));  // to the player again
  }

  // A drag by the toolbar moves the window by exactly the pointer's travel, here over the
  // painted block, whose pictures change.
  TTruePlace moved = start;
  EXPECT_TRUE(desktop_.DragWindow(moved, ToolbarGrip(start), -80, -120,
                                  [&] { return desktop_.TruePlace(); }))
      << "the drag moved the window to " << moved.X << "," << moved.Y;

  // A drag on the right edge sizes the window by the pointer's travel.
  const TPoint edge{moved.X + moved.Width - 2, moved.Y + moved.Height / 2};
  desktop_.Drag(edge, {edge.X + 40, edge.Y});
  std::optional<TTruePlace> sized;
  EXPECT_TRUE(WaitFor(
      [&] {
        sized = desktop_.TruePlace();
        return sized && sized->Width == moved.Width + 40 && sized->X == moved.X;
      },
      10s))
      << "the edge drag made the window " << (sized ? sized->Width : -1) << " wide";
  ASSERT_TRUE(sized);

  const std::set<int> patterns =
      ExpectFramesShowTheHole(Record(ViewfinderButton(*sized, kRecordButtonLeft)), *sized, 1);
  EXPECT_GE(patterns.size(), 2u) << "the painted block's pictures were not recorded";
}

TEST_F(WindowManagerTest, RecordsDevicePixelsAtTwiceTheScale) {
  setenv("QT_SCALE_FACTOR", "2", 1);
  StartQuillon();
  unsetenv("QT_SCALE_FACTOR");
  const TTruePlace start = desktop_.WaitForPlaced();
  ASSERT_GT(start.Width, 0);
  ExpectFramesShowTheHole(Record(ViewfinderButton(start, kRecordButtonLeft, 2)), start, 2);
}

// The default global shortcuts, with Num Lock and then Caps Lock on, while a terminal has the
// focus: the paused time is not in the GIF, and the delays add up to the time recorded.
TEST_F(WindowManagerTest, GlobalShortcutsRecordPauseAndStopWhileATerminalHasTheFocus) {
  TTruePlace start = StartPlaced();
  ASSERT_GT(start.Width, 0);
  // Over the painted block, whose pictures change: the frames differ.
  ASSERT_TRUE(desktop_.DragWindow(start, ToolbarGrip(start), -80, -120,
                                  [&] { return desktop_.TruePlace(); }));
  StartXterm("40x5+20+640");
  desktop_.Run(std::string("xdotool search --name \"") + kTerminalTitle +
               "\" windowactivate --sync");
  const std::string active = desktop_.Run("xdotool getactivewindow getwindowname");
  ASSERT_EQ(active, std::string(kTerminal) + "\n") << "the terminal does not have the focus";

  using Clock = std::chrono::steady_clock;
  auto key = [&](const char* keys) {
    desktop_.Keys(keys);
    return Clock::now();
  };
  key("Num_Lock");
  const auto started = key("ctrl+alt+shift+F9");
  std::this_thread::sleep_for(1500ms);
  const auto paused = key("ctrl+alt+shift+F10");
  // Paused: the frame turns amber.
  EXPECT_TRUE(WaitFor([&] { return ShownAt(Screenshot(), FrameOf(start)) == 0xFFA000u; }, 5s));
  std::this_thread::sleep_until(paused + 2000ms);
  const auto resumed = key("ctrl+alt+shift+F10");
  std::this_thread::sleep_for(1000ms);
  EXPECT_EQ(desktop_.Run("xdotool getactivewindow getwindowname"), std::string(kTerminal) + "\n");
  key("Caps_Lock");
  const auto stopped = key("ctrl+alt+shift+F9");
  key("Caps_Lock Num_Lock");

  const GiflibAnimation gif = folder_.WaitForGif();
  ASSERT_GE(gif.Frames.size(), 10u) << ::testing::PrintToString(gif.Delays);
  int totalCs = 0;
  for (int delay : gif.Delays) totalCs += delay;
  const double recordedMs =
      std::chrono::duration<double, std::milli>((paused - started) + (stopped - resumed)).count();
  RecordProperty("delays_ms", totalCs * 10);
  RecordProperty("recorded_ms", int(recordedMs));
  EXPECT_NEAR(totalCs * 10.0, recordedMs, 100.0);
  ExpectFramesShowTheHole(gif, start, 1);
}

// "Size and position..." from the popup menu: the hole becomes exactly 640 x 480 at (100, 120).
TEST_F(WindowManagerTest, SizeDialogMakesTheHoleItAsksFor) {
  const TTruePlace start = StartPlaced();
  ASSERT_GT(start.Width, 0);
  desktop_.ChooseFromPopup(ToolbarBlank(start), 3);
  ASSERT_TRUE(WaitFor([&] { return desktop_.FindWindow("^Size and position$").has_value(); }, 10s))
      << "no size dialog";
  std::this_thread::sleep_for(300ms);
  desktop_.Keys("ctrl+a type 100");
  desktop_.Keys("Tab ctrl+a type 120");
  desktop_.Keys("Tab ctrl+a type 640");
  desktop_.Keys("Tab ctrl+a type 480");
  desktop_.Keys("Return");
  std::optional<TTruePlace> place;
  EXPECT_TRUE(WaitFor(
      [&] {
        place = desktop_.TruePlace();
        return place && HoleOf(*place) == TWindowPlace{100, 120, 640, 480};
      },
      10s))
      << "the viewfinder is at " << (place ? place->X : -1) << "," << (place ? place->Y : -1) << " "
      << (place ? place->Width : -1) << "x" << (place ? place->Height : -1);
  ASSERT_TRUE(place);
  const GiflibAnimation gif = Record(ViewfinderButton(*place, kRecordButtonLeft));
  EXPECT_EQ(gif.Width, 640);
  EXPECT_EQ(gif.Height, 480);
  ExpectFramesShowTheHole(gif, *place, 1);
}

// "Fit to a window", then a click on a terminal: the hole is the terminal's client area and the
// GIF shows exactly what the terminal shows.
TEST_F(WindowManagerTest, FitToAWindowRecordsExactlyThatWindow) {
  const TTruePlace start = StartPlaced();
  ASSERT_GT(start.Width, 0);
  StartXterm("50x8+40+580");
  const std::optional<TTruePlace> terminal = desktop_.TruePlace(kTerminalTitle);
  ASSERT_TRUE(terminal);
  ASSERT_GT(terminal->Top, 0) << "the terminal has no frame: the extents are not tested";

  desktop_.ChooseFromPopup(ToolbarBlank(start), 4);
  std::this_thread::sleep_for(500ms);
  desktop_.Click({terminal->X + terminal->Width / 2, terminal->Y + terminal->Height / 2});
  std::optional<TTruePlace> place;
  EXPECT_TRUE(WaitFor(
      [&] {
        place = desktop_.TruePlace();
        return place && HoleOf(*place) == TWindowPlace(*terminal);
      },
      10s))
      << "the hole is not the terminal's client area " << terminal->X << "," << terminal->Y << " "
      << terminal->Width << "x" << terminal->Height;
  ASSERT_TRUE(place);

  desktop_.Run("xdotool mousemove 5 5");
  desktop_.Keys("ctrl+alt+shift+F9");
  std::this_thread::sleep_for(700ms);
  const QImage screen = Screenshot();
  std::this_thread::sleep_for(500ms);
  desktop_.Keys("ctrl+alt+shift+F9");
  const GiflibAnimation gif = folder_.WaitForGif();
  ASSERT_EQ(gif.Width, terminal->Width);
  ASSERT_EQ(gif.Height, terminal->Height);
  ASSERT_FALSE(gif.Frames.empty());
  int different = 0;
  for (int y = 0; y < gif.Height; ++y)
    for (int x = 0; x < gif.Width; ++x)
      different += gif.Frames.back()[size_t(y) * gif.Width + x] !=
                   HalftoneOf(ShownAt(screen, {terminal->X + x, terminal->Y + y}));
  EXPECT_EQ(different, 0) << "the GIF is not the terminal's content";
}

}  // namespace
}  // namespace quillon::testing
