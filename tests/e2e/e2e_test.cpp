// Drives the real program under Xvfb as a person would: xdotool moves the window and clicks the
// buttons; what it saved is read back with giflib, what it shows with ImageMagick's screenshot.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QClipboard>
#include <QColor>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "screen_painter.h"
#include "session/toolbar_geometry.h"
#include "shared/halftone_palette.h"
#include "support/desktop_driver.h"
#include "support/giflib_frames.h"

extern char** environ;

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Click;
using testing::Drag;
using testing::FindWindow;
using testing::Shell;
using testing::SlowDrag;
using testing::TruePlace;
using testing::TTruePlace;
using testing::WaitFor;
using testing::WindowPlace;

constexpr int kEdge = kViewfinderBorder;
constexpr int kToolbar = kToolbarHeight;

QImage Screenshot() {
  const std::string path =
      (fs::temp_directory_path() / ("quillon_e2e_" + std::to_string(getpid()) + ".png")).string();
  Shell("import -window root " + path + " 2>/dev/null");
  QImage image(QString::fromStdString(path));
  fs::remove(path);
  return image.convertToFormat(QImage::Format_RGB32);
}

uint32_t Rgb(TRgb c) {
  return uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B;
}
TRgb TRgbOf(QRgb pixel) {
  return {uint8_t(qRed(pixel)), uint8_t(qGreen(pixel)), uint8_t(qBlue(pixel))};
}
uint32_t HalftoneOf(TRgb c) {
  return Rgb(HalftonePalette()[NearestHalftoneIndex(c)]);
}

// The pattern of the screen painter that `frame` shows at the hole (left, top, width x height)
// of the screen, mapped to the halftone palette (or exactly, without `halftone`); nothing when
// it is none of them.
std::optional<int> PatternShown(
    const std::vector<uint32_t>& frame, int left, int top, int width, int height,
    TScreenPainter::TPicture picture = TScreenPainter::TPicture::Gradients, bool halftone = true) {
  for (int k = 0; k < TScreenPainter::kPatterns; ++k) {
    bool same = true;
    for (int y = 0; y < height && same; ++y)
      for (int x = 0; x < width && same; ++x) {
        const TRgb c = TScreenPainter::ColorAt(left + x, top + y, k, picture);
        same = frame[size_t(y) * width + x] == (halftone ? HalftoneOf(c) : Rgb(c));
      }
    if (same) return k;
  }
  return std::nullopt;
}

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    folder_ = fs::temp_directory_path() / ("quillon_e2e_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // A copy, so the program folder is this fresh, writable folder.
    fs::copy_file(fs::path(QUILLON_BUILD_DIR) / "quillon", folder_ / "quillon");
    painter_ = std::make_unique<TScreenPainter>();
    ASSERT_TRUE(painter_->Started());
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    painter_.reset();
    fs::remove_all(folder_);
  }

  void StartQuillon(const char* argument = nullptr) {
    const std::string program = (folder_ / "quillon").string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ), 0);
  }
  // Right-clicks at (x, y) and picks item `index` of the popup menu with the keyboard.
  void OpenPopupItem(int x, int y, int index) {
    Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 3");
    std::this_thread::sleep_for(500ms);
    std::string keys;
    for (int i = 0; i <= index; ++i) keys += " Down";
    Shell("xdotool key --delay 100" + keys + " Return");
  }

  // The GIFs in the program's Gifs folder, oldest first, once there are more than `gifsBefore`
  // (or after a minute).
  std::vector<fs::path> WaitForGifs(size_t gifsBefore) {
    std::vector<fs::path> gifs;
    WaitFor(
        [&] {
          gifs.clear();
          if (fs::is_directory(folder_ / "Gifs"))
            for (const auto& entry : fs::directory_iterator(folder_ / "Gifs"))
              if (entry.path().extension() == ".gif") gifs.push_back(entry.path());
          return gifs.size() > gifsBefore;
        },
        60s);
    std::sort(gifs.begin(), gifs.end(), [](const fs::path& a, const fs::path& b) {
      return fs::last_write_time(a) < fs::last_write_time(b);
    });
    return gifs;
  }

  // Drags the viewfinder by its toolbar until its top left corner is at (x, y).
  void DragWindowTo(WindowPlace& window, int x, int y) {
    const int toolbarY = window.Height - kEdge - kToolbar / 2;
    Drag(window.X + 300, window.Y + toolbarY, x + 300, y + toolbarY);
    std::optional<WindowPlace> moved;
    ASSERT_TRUE(WaitFor(
        [&] {
          moved = FindWindow();
          return moved && moved->X == x && moved->Y == y;
        },
        10s))
        << "the window did not follow the drag: " << (moved ? moved->X : -1) << ","
        << (moved ? moved->Y : -1);
    window = *moved;
  }

  fs::path folder_;
  pid_t pid_ = 0;
  std::unique_ptr<TScreenPainter> painter_;
};

TEST_F(EndToEndTest, RecordsWhatShowsThroughTheViewfinderAndPlaysIt) {
  StartQuillon();
  std::optional<WindowPlace> window;
  ASSERT_TRUE(WaitFor([&] { return (window = FindWindow()).has_value(); }, 20s))
      << "no Quillon window";
  ASSERT_EQ(fs::file_size(folder_ / "Setings.ini"), 85u);  // the defaults, at first start
  EXPECT_FALSE(fs::exists(folder_ / "Gifs"));

  // Drag the viewfinder by its toolbar so its see-through area covers the painted block.
  const int toolbarY = window->Height - kEdge - kToolbar / 2;
  const int targetX = 100, targetY = 100;
  ASSERT_NO_FATAL_FAILURE(DragWindowTo(*window, targetX, targetY));

  // The hole shows the screen beneath; the frame is teal; the toolbar covers the bottom strip.
  const int holeLeft = targetX + 2 * kEdge, holeTop = targetY + 2 * kEdge;
  const int holeRight = targetX + window->Width - 2 * kEdge;
  const int holeBottom = targetY + window->Height - 2 * kEdge - kToolbar;
  {
    const QImage screen = Screenshot();
    ASSERT_FALSE(screen.isNull());
    for (QPoint p : {QPoint(holeLeft, holeTop), QPoint(holeRight - 1, holeBottom - 1),
                     QPoint(holeLeft + 20, holeBottom - 20)})
      EXPECT_EQ(screen.pixel(p) & 0xFFFFFF, Rgb(TScreenPainter::ColorAt(p.x(), p.y(), 0)))
          << "screen under the hole covered at " << p.x() << "," << p.y();
    EXPECT_EQ(screen.pixel(targetX + 1, targetY + 40) & 0xFFFFFF, 0x008080u);
    EXPECT_EQ(screen.pixel(targetX + 1, holeBottom + 1) & 0xFFFFFF, 0x008080u);
    EXPECT_NE(screen.pixel(targetX + 250, targetY + toolbarY) & 0xFFFFFF,
              Rgb(TScreenPainter::ColorAt(targetX + 250, targetY + toolbarY, 0)));
  }

  // Snapshot: the area at full colour on the clipboard, and a message box.
  const int buttonsY = targetY + toolbarY;
  {
    static int argc = 1;
    static char name[] = "app_e2e_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);  // to read the clipboard
    Click(targetX + kEdge + kSnapshotButtonLeft + kButtonSide / 2, buttonsY);
    const std::string box = "xdotool search --onlyvisible --name '^Information$'";
    ASSERT_TRUE(WaitFor([&] { return !Shell(box).empty(); }, 20s)) << "no message box";
    const QImage snapshot =
        QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    Shell(box + " windowfocus --sync key Return");
    EXPECT_TRUE(WaitFor([&] { return Shell(box).empty(); }, 10s));
    ASSERT_EQ(snapshot.size(), QSize(holeRight - holeLeft, holeBottom - holeTop));
    int compared = 0;
    for (int y = 0; y < snapshot.height(); y += 3)
      for (int x = 0; x < snapshot.width(); x += 3) {
        const int sx = holeLeft + x, sy = holeTop + y;
        if (TScreenPainter::ColorAt(sx, sy, 0) != TScreenPainter::ColorAt(sx, sy, 1)) continue;
        ASSERT_EQ(snapshot.pixel(x, y) & 0xFFFFFF, Rgb(TScreenPainter::ColorAt(sx, sy, 0)))
            << "snapshot pixel " << x << "," << y;
        ++compared;
      }
    EXPECT_GT(compared, 10000);
  }

  // Record, wait, Record; the pointer stays on the Record button, outside the area.
  const int recordX = targetX + kEdge + kRecordButtonLeft + kButtonSide / 2, recordY = buttonsY;
  const QDateTime started = QDateTime::currentDateTime();
  Click(recordX, recordY);
  std::this_thread::sleep_for(1500ms);
  Click(recordX, recordY);

  const std::vector<fs::path> gifs = WaitForGifs(0);
  ASSERT_FALSE(gifs.empty()) << "no GIF saved";
  ASSERT_EQ(gifs.size(), 1u);
  const QDateTime saved = QDateTime::currentDateTime();
  const std::string name = gifs[0].filename().string();
  EXPECT_TRUE(name == started.toString("dd_MM_yyyy HH_mm.gif").toStdString() ||
              name == saved.toString("dd_MM_yyyy HH_mm.gif").toStdString())
      << name;

  const auto gif = testing::ReadWithGiflib(gifs[0].string());
  const int width = holeRight - holeLeft, height = holeBottom - holeTop;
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
    const std::optional<int> match = PatternShown(gif.Frames[i], holeLeft, holeTop, width, height);
    EXPECT_TRUE(match.has_value()) << "frame " << i << " is not the screen area";
    if (match) patterns.insert(*match);
  }
  EXPECT_GE(patterns.size(), 2u);

  // The window is now the player, paused on the first frame: the image area shows it where the
  // hole was, and the player controls are on the toolbar.
  QImage screen;
  const int playX = targetX + kPlayButtonLeft + 2,
            playY = targetY + window->Height - kToolbar + kControlTop + 2;
  ASSERT_TRUE(WaitFor(
      [&] {
        screen = Screenshot();
        return (screen.pixel(playX, playY) & 0xFFFFFF) == 0x808080u;
      },
      20s))
      << "no Play button on the toolbar";
  // The image area fills the window above the toolbar and shows the frame scaled smoothly with
  // its aspect kept; compare with the frame scaled the same way.
  QImage first(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      first.setPixel(x, y, 0xFF000000u | gif.Frames[0][size_t(y) * width + x]);
  const int areaWidth = window->Width, areaHeight = window->Height - kToolbar;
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
  const int areaX = targetX + areaWidth / 2, areaY = targetY + areaHeight / 2;
  OpenPopupItem(areaX, areaY, 0);
  std::optional<WindowPlace> list;
  ASSERT_TRUE(WaitFor([&] { return (list = FindWindow("^Gifs list$")).has_value(); }, 10s))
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
  Click(targetX + kPauseButtonLeft + kButtonSide / 2, playY + 8);
  std::this_thread::sleep_for(500ms);
  screen = Screenshot();
  const fs::path png = folder_ / "shown frame.png";
  OpenPopupItem(areaX, areaY, 2);
  ASSERT_TRUE(WaitFor([] { return FindWindow("^Save file$").has_value(); }, 10s))
      << "no save dialog";
  std::this_thread::sleep_for(500ms);
  Shell("xdotool type --delay 30 '" + png.string() + "'");
  // A completion list may take the first Return; a second one accepts the name.
  for (int attempt = 0; attempt < 2 && !fs::exists(png); ++attempt) {
    std::this_thread::sleep_for(300ms);
    Shell("xdotool key Return");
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
  auto windows = [] {
    const std::string ids =
        Shell("xdotool search --onlyvisible --name '^Quillon v1.0$' 2>/dev/null");
    return std::count(ids.begin(), ids.end(), '\n');
  };
  // The viewfinder and one message box.
  ASSERT_TRUE(WaitFor([&] { return windows() == 2; }, 20s)) << "no message";
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(windows(), 2);
}

// With "ColorReduction=8" a screen of a few dozen colours off the halftone cube, with text,
// records exactly: every frame is the area in its own colours.
TEST_F(EndToEndTest, QuantizeWindowsRecordsFewColorsExactly) {
  painter_.reset();
  painter_ = std::make_unique<TScreenPainter>(TScreenPainter::TPicture::FewColors);
  ASSERT_TRUE(painter_->Started());
  {
    std::ofstream settings(folder_ / "Setings.ini", std::ios::binary);
    settings << "[Optimization]\r\nCrop=1\r\nMerge=1\r\nCleanup=1\r\nColorMap=1\r\n"
                "ColorReduction=8\r\nTimer=150\r\n";
  }
  StartQuillon();
  std::optional<WindowPlace> window;
  ASSERT_TRUE(WaitFor([&] { return (window = FindWindow()).has_value(); }, 20s))
      << "no Quillon window";
  ASSERT_NO_FATAL_FAILURE(DragWindowTo(*window, 100, 100));

  const int recordX = window->X + kEdge + kRecordButtonLeft + kButtonSide / 2;
  const int recordY = window->Y + window->Height - kEdge - kToolbar / 2;
  Click(recordX, recordY);
  std::this_thread::sleep_for(1500ms);
  Click(recordX, recordY);
  const std::vector<fs::path> gifs = WaitForGifs(0);
  ASSERT_FALSE(gifs.empty()) << "no GIF saved";

  const int holeLeft = window->X + 2 * kEdge, holeTop = window->Y + 2 * kEdge;
  const int width = window->Width - 4 * kEdge;
  const int height = window->Height - 4 * kEdge - kToolbar;
  const auto gif = testing::ReadWithGiflib(gifs[0].string());
  ASSERT_EQ(gif.Width, width);
  ASSERT_EQ(gif.Height, height);
  ASSERT_GE(gif.Frames.size(), 3u);
  std::set<int> patterns;
  for (size_t i = 0; i < gif.Frames.size(); ++i) {
    const std::optional<int> match = PatternShown(gif.Frames[i], holeLeft, holeTop, width, height,
                                                  TScreenPainter::TPicture::FewColors, false);
    EXPECT_TRUE(match.has_value()) << "frame " << i << " is not the screen area exactly";
    if (match) patterns.insert(*match);
  }
  EXPECT_GE(patterns.size(), 2u);
}

TEST_F(EndToEndTest, InformationSwitchShowsOnlyTheBoxAndEnds) {
  StartQuillon("/ih");
  ASSERT_TRUE(WaitFor(
      [] { return !Shell("xdotool search --onlyvisible --name '^Quillon Info$'").empty(); }, 20s))
      << "no information box";
  EXPECT_FALSE(FindWindow().has_value());
  Shell("xdotool search --onlyvisible --name '^Quillon Info$' windowfocus --sync key Return");
  int status = -1;
  ASSERT_TRUE(WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 10s));
  pid_ = 0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(fs::exists(folder_ / "Setings.ini"));

  // Any other spelling starts the program.
  StartQuillon("/IH");
  EXPECT_TRUE(WaitFor([] { return FindWindow().has_value(); }, 20s));
}

// On a desktop with a window manager (run under with_openbox.sh), never placing the window from
// outside: only the user's drags move it.
class WindowManagerTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    ASSERT_NE(Shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id"), std::string::npos)
        << "no window manager is running";
  }

  TTruePlace WaitForViewfinder() {
    std::optional<TTruePlace> place;
    EXPECT_TRUE(WaitFor([&] { return (place = TruePlace()).has_value(); }, 20s))
        << "no Quillon window";
    std::this_thread::sleep_for(1s);  // the window manager has placed it
    place = TruePlace();
    return place.value_or(TTruePlace());
  }

  // Records for about a second with the Record button at device pixel (x, y) and returns the
  // new GIF, read with giflib.
  testing::GiflibAnimation Record(int x, int y, size_t gifsBefore) {
    Click(x, y);
    std::this_thread::sleep_for(1200ms);
    Click(x, y);
    return WaitForGif(gifsBefore);
  }

  // The newest GIF once there are more than `gifsBefore`, read with giflib.
  testing::GiflibAnimation WaitForGif(size_t gifsBefore) {
    const std::vector<fs::path> gifs = WaitForGifs(gifsBefore);
    EXPECT_GT(gifs.size(), gifsBefore) << "no GIF saved";
    return gifs.empty() ? testing::GiflibAnimation() : testing::ReadWithGiflib(gifs.back());
  }

  // An xterm at `geometry` (columns x rows + x + y), ended with the test.
  void StartXterm(const std::string& geometry) {
    const char* argv[] = {"xterm",  "-geometry",    geometry.c_str(),
                          "-title", "e2e terminal", nullptr};
    ASSERT_EQ(posix_spawnp(&xterm_, "xterm", nullptr, nullptr, const_cast<char**>(argv), environ),
              0);
    ASSERT_TRUE(WaitFor([] { return TruePlace("^e2e terminal$").has_value(); }, 20s)) << "no xterm";
    std::this_thread::sleep_for(500ms);
  }
  void TearDown() override {
    if (xterm_ > 0) {
      kill(xterm_, SIGKILL);
      waitpid(xterm_, nullptr, 0);
    }
    EndToEndTest::TearDown();
  }

  pid_t xterm_ = 0;

  // Every frame is the hole of the viewfinder at `place` (scale: device pixels per logical
  // pixel) as the screen showed it; returns the patterns seen.
  std::set<int> ExpectFramesShowTheHole(const testing::GiflibAnimation& gif,
                                        const TTruePlace& place, int scale) {
    const int edge = 2 * kEdge * scale;
    const int left = place.X + edge, top = place.Y + edge;
    const int width = place.Width - 2 * edge, height = place.Height - 2 * edge - kToolbar * scale;
    EXPECT_EQ(gif.Width, width);
    EXPECT_EQ(gif.Height, height);
    std::set<int> patterns;
    if (gif.Width != width || gif.Height != height) return patterns;
    for (size_t i = 0; i < gif.Frames.size(); ++i) {
      const std::optional<int> k = PatternShown(gif.Frames[i], left, top, width, height);
      EXPECT_TRUE(k.has_value()) << "frame " << i << " is not the hole at " << left << "," << top;
      if (k) patterns.insert(*k);
    }
    return patterns;
  }
};

TEST_F(WindowManagerTest, RecordsTheHoleWhereverTheWindowIsAndKeepsItsPlace) {
  StartQuillon();
  const TTruePlace start = WaitForViewfinder();
  ASSERT_GT(start.Width, 0);
  auto toolbarY = [](const TTruePlace& p) { return p.Y + p.Height - kEdge - kToolbar / 2; };

  // Recorded where the window manager put it, before any move.
  ExpectFramesShowTheHole(
      Record(start.X + kEdge + kRecordButtonLeft + kButtonSide / 2, toolbarY(start), 0), start, 1);

  // The player keeps the viewfinder's outer rectangle, decorations included, and so does the
  // way back, however often.
  for (int round = 0; round < 2; ++round) {
    std::optional<TTruePlace> player;
    EXPECT_TRUE(WaitFor(
        [&] {
          player = TruePlace();
          return player && player->Top > 0 && player->Outer() == start.Outer();
        },
        10s))
        << "the player's outer rectangle moved or grew, round " << round;
    if (!player) break;
    Click(player->X + kModeButtonLeft + kButtonSide / 2,
          player->Y + player->Height - kToolbar / 2);  // Mode
    std::optional<TTruePlace> viewfinder;
    EXPECT_TRUE(WaitFor(
        [&] {
          viewfinder = TruePlace();
          return viewfinder && viewfinder->Top == 0 && viewfinder->X == start.X &&
                 viewfinder->Y == start.Y && viewfinder->Width == start.Width &&
                 viewfinder->Height == start.Height;
        },
        10s))
        << "the viewfinder came back elsewhere, round " << round;
    if (round == 0)
      Click(start.X + kEdge + kModeButtonLeft + kButtonSide / 2,
            toolbarY(start));  // Mode, to the player again
  }

  // A drag by the toolbar moves the window by exactly the pointer's travel, here over the
  // painted block, whose pictures change.
  SlowDrag(start.X + 300, toolbarY(start), -80, -120);
  std::optional<TTruePlace> moved;
  EXPECT_TRUE(WaitFor(
      [&] {
        moved = TruePlace();
        return moved && moved->X == start.X - 80 && moved->Y == start.Y - 120;
      },
      10s))
      << "the drag moved the window to " << (moved ? moved->X : -1) << ","
      << (moved ? moved->Y : -1);
  ASSERT_TRUE(moved);

  // A drag on the right edge sizes the window by the pointer's travel.
  SlowDrag(moved->X + moved->Width - 2, moved->Y + moved->Height / 2, 40, 0);
  std::optional<TTruePlace> sized;
  EXPECT_TRUE(WaitFor(
      [&] {
        sized = TruePlace();
        return sized && sized->Width == moved->Width + 40 && sized->X == moved->X;
      },
      10s))
      << "the edge drag made the window " << (sized ? sized->Width : -1) << " wide";
  ASSERT_TRUE(sized);

  const std::set<int> patterns = ExpectFramesShowTheHole(
      Record(sized->X + kEdge + kRecordButtonLeft + kButtonSide / 2, toolbarY(*sized), 1), *sized,
      1);
  EXPECT_GE(patterns.size(), 2u) << "the painted block's pictures were not recorded";
}

TEST_F(WindowManagerTest, RecordsDevicePixelsAtTwiceTheScale) {
  setenv("QT_SCALE_FACTOR", "2", 1);
  StartQuillon();
  unsetenv("QT_SCALE_FACTOR");
  const TTruePlace start = WaitForViewfinder();
  ASSERT_GT(start.Width, 0);
  const int recordX = start.X + 2 * (kEdge + kRecordButtonLeft + kButtonSide / 2);
  const int recordY = start.Y + start.Height - 2 * (kEdge + kToolbar / 2);
  ExpectFramesShowTheHole(Record(recordX, recordY, 0), start, 2);
}

// The default global shortcuts, with Num Lock and then Caps Lock on, while a terminal has the
// focus: the paused time is not in the GIF, and the delays add up to the time recorded.
TEST_F(WindowManagerTest, GlobalShortcutsRecordPauseAndStopWhileATerminalHasTheFocus) {
  StartQuillon();
  const TTruePlace first = WaitForViewfinder();
  ASSERT_GT(first.Width, 0);
  // Over the painted block, whose pictures change: the frames differ.
  SlowDrag(first.X + 300, first.Y + first.Height - kEdge - kToolbar / 2, -80, -120);
  std::optional<TTruePlace> moved;
  ASSERT_TRUE(WaitFor(
      [&] {
        moved = TruePlace();
        return moved && moved->X == first.X - 80 && moved->Y == first.Y - 120;
      },
      10s));
  const TTruePlace start = *moved;
  StartXterm("40x5+20+640");
  Shell("xdotool search --name '^e2e terminal$' windowactivate --sync");
  const std::string active = Shell("xdotool getactivewindow getwindowname");
  ASSERT_EQ(active, "e2e terminal\n") << "the terminal does not have the focus";

  using Clock = std::chrono::steady_clock;
  auto key = [](const char* keys) {
    Shell(std::string("xdotool key ") + keys);
    return Clock::now();
  };
  key("Num_Lock");
  const auto started = key("ctrl+alt+shift+F9");
  std::this_thread::sleep_for(1500ms);
  const auto paused = key("ctrl+alt+shift+F10");
  std::this_thread::sleep_for(500ms);
  // Paused: the frame is amber.
  EXPECT_EQ(Screenshot().pixel(start.X + 1, start.Y + 40) & 0xFFFFFF, 0xFFA000u);
  std::this_thread::sleep_for(1500ms);
  const auto resumed = key("ctrl+alt+shift+F10");
  std::this_thread::sleep_for(1000ms);
  EXPECT_EQ(Shell("xdotool getactivewindow getwindowname"), "e2e terminal\n");
  key("Caps_Lock");
  const auto stopped = key("ctrl+alt+shift+F9");
  key("Caps_Lock Num_Lock");

  const testing::GiflibAnimation gif = WaitForGif(0);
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
  StartQuillon();
  const TTruePlace start = WaitForViewfinder();
  ASSERT_GT(start.Width, 0);
  OpenPopupItem(start.X + 450, start.Y + start.Height - kEdge - kToolbar / 2, 3);
  ASSERT_TRUE(WaitFor([] { return FindWindow("^Size and position$").has_value(); }, 10s))
      << "no size dialog";
  std::this_thread::sleep_for(300ms);
  Shell("xdotool key ctrl+a type 100");
  Shell("xdotool key Tab ctrl+a type 120");
  Shell("xdotool key Tab ctrl+a type 640");
  Shell("xdotool key Tab ctrl+a type 480");
  Shell("xdotool key Return");
  std::optional<TTruePlace> place;
  EXPECT_TRUE(WaitFor(
      [&] {
        place = TruePlace();
        return place && place->X == 100 - 2 * kEdge && place->Y == 120 - 2 * kEdge &&
               place->Width == 640 + 4 * kEdge && place->Height == 480 + 4 * kEdge + kToolbar;
      },
      10s))
      << "the viewfinder is at " << (place ? place->X : -1) << "," << (place ? place->Y : -1) << " "
      << (place ? place->Width : -1) << "x" << (place ? place->Height : -1);
  ASSERT_TRUE(place);
  const testing::GiflibAnimation gif =
      Record(place->X + kEdge + kRecordButtonLeft + kButtonSide / 2,
             place->Y + place->Height - kEdge - kToolbar / 2, 0);
  EXPECT_EQ(gif.Width, 640);
  EXPECT_EQ(gif.Height, 480);
  ExpectFramesShowTheHole(gif, *place, 1);
}

// "Fit to a window", then a click on a terminal: the hole is the terminal's client area and the
// GIF shows exactly what the terminal shows.
TEST_F(WindowManagerTest, FitToAWindowRecordsExactlyThatWindow) {
  StartQuillon();
  const TTruePlace start = WaitForViewfinder();
  ASSERT_GT(start.Width, 0);
  StartXterm("50x8+40+580");
  const std::optional<TTruePlace> terminal = TruePlace("^e2e terminal$");
  ASSERT_TRUE(terminal);
  ASSERT_GT(terminal->Top, 0) << "the terminal has no frame: the extents are not tested";

  OpenPopupItem(start.X + 450, start.Y + start.Height - kEdge - kToolbar / 2, 4);
  std::this_thread::sleep_for(500ms);
  Click(terminal->X + terminal->Width / 2, terminal->Y + terminal->Height / 2);
  std::optional<TTruePlace> place;
  EXPECT_TRUE(WaitFor(
      [&] {
        place = TruePlace();
        return place && place->X + 2 * kEdge == terminal->X &&
               place->Y + 2 * kEdge == terminal->Y && place->Width - 4 * kEdge == terminal->Width &&
               place->Height - 4 * kEdge - kToolbar == terminal->Height;
      },
      10s))
      << "the hole is not the terminal's client area " << terminal->X << "," << terminal->Y << " "
      << terminal->Width << "x" << terminal->Height;
  ASSERT_TRUE(place);

  Shell("xdotool mousemove 5 5");
  Shell("xdotool key ctrl+alt+shift+F9");
  std::this_thread::sleep_for(700ms);
  const QImage screen = Screenshot();
  std::this_thread::sleep_for(500ms);
  Shell("xdotool key ctrl+alt+shift+F9");
  const testing::GiflibAnimation gif = WaitForGif(0);
  ASSERT_EQ(gif.Width, terminal->Width);
  ASSERT_EQ(gif.Height, terminal->Height);
  ASSERT_FALSE(gif.Frames.empty());
  int different = 0;
  for (int y = 0; y < gif.Height; ++y)
    for (int x = 0; x < gif.Width; ++x)
      different += gif.Frames.back()[size_t(y) * gif.Width + x] !=
                   HalftoneOf(TRgbOf(screen.pixel(terminal->X + x, terminal->Y + y)));
  EXPECT_EQ(different, 0) << "the GIF is not the terminal's content";
}

}  // namespace
}  // namespace quillon::testing
