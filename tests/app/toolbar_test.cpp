/*
 * Drives the whole application, with its session root, main window, toolbar panel and controller,
 * through panel clicks, direct controller calls and shared values, then checks the mode, window
 * shape, colours, visible controls and the GIFs written under Gifs, read back with giflib. Each
 * test gets a fresh program folder and reset shared values before a new TSessionRoot is built and
 * started. Recordings are fed by handing the recorder synthetic 8-bit halftone frames. The save
 * runs on after the stop click, so tests that need its result wait for Controller().Saving() to
 * turn false.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <utility>

#include "app/banner.h"
#include "app/flat_button.h"
#include "app/hole_dialog.h"
#include "app/image_area.h"
#include "app/main_window.h"
#include "app/session_root.h"
#include "app/toolbar_panel.h"
#include "recording/spool_file.h"
#include "session/capture_geometry.h"
#include "settings/settings_store.h"
#include "shared/halftone_palette.h"
#include "shared/program_folder.h"
#include "support/giflib_frames.h"
#include "support/giflib_writer.h"
#include "support/qt_application.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

// Ten distinct colours, one per frame of the GIF that UseTenFrameGif writes, so the colour at
// pixel (0, 0) tells which frame the image area shows.
const std::vector<TRgb> kFrameColors = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255}, {255, 255, 0},
                                        {0, 255, 255}, {255, 0, 255}, {128, 0, 0}, {0, 128, 0},
                                        {0, 0, 128},   {128, 128, 0}};

// The whole main window with its panel, started as the program starts it, in a fresh program
// folder.
class AppTest : public testing::QtApplicationTest {
 protected:
  // The program folder is set and the shared values are reset before the session is constructed,
  // so nothing from an earlier test's folder or values reaches the new window.
  void SetUp() override {
    SetProgramFolder(folder_.Path().string());
    SharedValue::ResetAllForTests();
    session_ = std::make_unique<TSessionRoot>();
    window_ = &session_->Window();
    session_->Start();
  }
  // Releases the session after each test, so one test's window and controller are gone before the
  // next SetUp builds new ones.
  void TearDown() override { session_.reset(); }

  TToolbarPanel& Panel() { return session_->Panel(); }
  TToolbarController& Controller() { return session_->Controller(); }
  static void Click(TFlatButton& button) { QTest::mouseClick(&button, Qt::LeftButton); }
  // The tests treat 1 as the viewfinder, which is record mode, and 0 as the player: the start
  // state expects 1 with viewfinder style, and one Mode click gives 0.
  int Mode() const { return SharedValue("mode").AsInt(); }

  // A ten-frame GIF, each frame a second long and of its own colour, as the current GIF.
  std::string UseTenFrameGif() {
    const std::string path = (folder_ / "ten.gif").string();
    // The frames are 16 x 8, each with a delay of 100 hundredths.
    testing::WriteSolidFramesGif(path, kFrameColors, 16, 8, 100);
    // Setting "fie_gif" alone makes this the current GIF: the banner hides, and the next Mode
    // click loads it into the player without any call to OnGifChosen.
    SharedValue("fie_gif").Set(path);
    return path;
  }
  // The frames are solid, so the top-left pixel is enough to identify the frame on show.
  TRgb ShownColor() { return window_->ImageArea().Bitmap().PixelColor(0, 0); }

  // A capture as the grabber hands it over: 8 bits with the halftone palette.
  static TBitmap Capture(uint8_t index) {
    // The left 20 columns use palette index `index` and the right 20 use index + 1, so pixels 0
    // and 39 of the saved GIF check both colours. For example, index 20 gives entry 20 on the left
    // and entry 21 on the right.
    TBitmap frame(40, 30, TPixelFormat::Pf8);
    frame.SetPalette({HalftonePalette().begin(), HalftonePalette().end()});
    for (int y = 0; y < frame.Height(); ++y)
      for (int x = 0; x < frame.Width(); ++x) frame.Row(y)[x] = uint8_t(index + (x < 20 ? 0 : 1));
    return frame;
  }
  // Record, `frames` capture ticks, Record; the save runs on.
  void RecordAndStop(int frames) {
    Click(Panel().RecordButton());
    for (int i = 0; i < frames; ++i)
      Controller().Recorder().AddCapturedFrame(Capture(uint8_t(20 + 7 * i)));
    // The second click stops the recording and starts the save without waiting for it; Record adds
    // the wait.
    Click(Panel().RecordButton());
  }
  // The same, and the save to its end.
  void Record(int frames) {
    RecordAndStop(frames);
    WaitForSave();
  }
  void WaitForSave() {
    // Waits up to 60 seconds. qWaitFor keeps processing events, so the save's completion can be
    // delivered to the controller meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Controller().Saving(); }, 60000));
  }
  std::vector<fs::path> SavedGifs() const {
    std::vector<fs::path> files;
    // With no Gifs folder the list stays empty, which the tests read as nothing having been
    // written.
    if (fs::is_directory(folder_ / "Gifs"))
      for (const auto& entry : fs::directory_iterator(folder_ / "Gifs"))
        files.push_back(entry.path());
    return files;
  }
  // Accepts every message box that opens from now on; their texts collect in boxTexts_.
  void AnswerMessageBoxes() {
    // Parented to the window, the timer polls every 10 ms for the rest of the test. Each modal
    // QMessageBox it finds is recorded, then accepted, so boxTexts_.size() counts the boxes shown.
    auto* timer = new QTimer(window_);
    QObject::connect(timer, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxTexts_ << box->text();
        box->accept();
      }
    });
    timer->start(10);
  }

  TestFolder folder_{"quillon_app"};
  std::unique_ptr<TSessionRoot> session_;
  TMainWindow* window_ = nullptr;
  QStringList boxTexts_;
};

TEST_F(AppTest, StartsAsIdleViewfinderWithDefaultSettings) {
  EXPECT_EQ(Mode(), 1);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(window_->IsViewfinderStyle());
  EXPECT_TRUE(window_->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(Controller().ViewfinderActive());
  EXPECT_FALSE(Controller().Recording());
  EXPECT_FALSE(Panel().PlayerControlsVisible());
  EXPECT_FALSE(Controller().CaptureTimer().Enabled());
  EXPECT_EQ(Panel().RecordButton().toolTip(), "Start record");
  EXPECT_EQ(window_->palette().color(QPalette::Window), QColor(0x008080));
  // Starting writes the settings file into the program folder, and its byte size pins the default
  // contents. No Gifs folder exists until something is saved.
  EXPECT_EQ(fs::file_size(folder_ / "Setings.ini"), 85u);
  EXPECT_FALSE(fs::exists(folder_ / "Gifs"));

  // The frame and the toolbar strip are the window; the see-through hole is not.
  const TEdges hole = SeeThroughRect(window_->width(), window_->height(), kViewfinderBorder);
  const QRegion shape = window_->mask();
  EXPECT_FALSE(shape.contains(QPoint(hole.Left, hole.Top)));
  EXPECT_FALSE(shape.contains(QPoint(hole.Right - 1, hole.Bottom - 1)));
  EXPECT_TRUE(shape.contains(QPoint(hole.Left - 1, hole.Top)));
  EXPECT_TRUE(shape.contains(QPoint(hole.Left, hole.Bottom)));
  EXPECT_TRUE(shape.contains(Panel().mapTo(window_, QPoint(5, 5))));
}

TEST_F(AppTest, TwoModeClicksReturnToTheViewfinderAtTheNewSize) {
  Click(Panel().ModeButton());
  EXPECT_EQ(Mode(), 0);
  EXPECT_FALSE(window_->IsViewfinderStyle());
  // In the player the mask is an empty region, so the whole window shows.
  EXPECT_TRUE(window_->mask().isEmpty());
  EXPECT_FALSE(Panel().PlayerControlsVisible());  // nothing recorded yet
  EXPECT_TRUE(window_->Banner().isVisible());

  // A size set in the player is the one the viewfinder takes on return; the outer rect is then at
  // least 500 wide.
  window_->resize(500, 300);
  Click(Panel().ModeButton());
  EXPECT_EQ(Mode(), 1);
  EXPECT_TRUE(window_->IsViewfinderStyle());
  EXPECT_FALSE(window_->Banner().isVisible());
  const QSize outer = window_->OuterRect().size();
  EXPECT_GE(outer.width(), 500);
  // The hole stops at outer width minus two borders: column right - 1 at y 100 is see-through and
  // column right is frame.
  const int right = outer.width() - 2 * kViewfinderBorder;
  EXPECT_EQ(window_->mask().boundingRect(), QRect(QPoint(0, 0), outer));
  EXPECT_FALSE(window_->mask().contains(QPoint(right - 1, 100)));
  EXPECT_TRUE(window_->mask().contains(QPoint(right, 100)));
}

TEST_F(AppTest, BannerShowsOnlyInPlayerModeWithoutFileOnALargeEnoughWindow) {
  Click(Panel().ModeButton());
  EXPECT_TRUE(window_->Banner().isVisible());
  // The limits are on the outer size: 300 wide or 200 high hides the banner.
  const QSize decorations = window_->frameGeometry().size() - window_->size();
  window_->resize(QSize(300, 250) - decorations);
  EXPECT_FALSE(window_->Banner().isVisible());
  window_->resize(QSize(400, 200) - decorations);
  EXPECT_FALSE(window_->Banner().isVisible());
  window_->resize(QSize(301, 201) - decorations);
  EXPECT_TRUE(window_->Banner().isVisible());
  window_->resize(400, 250);
  EXPECT_TRUE(window_->Banner().isVisible());
  // Once a GIF is current the banner stays hidden, even at a size where it showed a moment before.
  UseTenFrameGif();
  window_->resize(410, 250);
  EXPECT_FALSE(window_->Banner().isVisible());
}

TEST_F(AppTest, SnapshotInPlayerModeDoesNothing) {
  // The clipboard holds a known text, so any snapshot written to it would show up as a change.
  QGuiApplication::clipboard()->setText("before");
  Click(Panel().ModeButton());
  bool boxShown = false;
  // A zero-delay single shot also runs inside a modal box's own event loop, so any box the click
  // opens is noticed and closed. The later processEvents call runs it when no box appeared.
  QTimer::singleShot(0, [&] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      boxShown = true;
      box->close();
    }
  });
  Click(Panel().SnapshotButton());
  QApplication::processEvents();
  EXPECT_FALSE(boxShown);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

TEST_F(AppTest, PlayResumesAtThePausedFrameAndAfterStopAtTheFirst) {
  UseTenFrameGif();
  Click(Panel().ModeButton());
  Panel().PlayerControlsVisible();
  Controller().PlayClicked();
  EXPECT_TRUE(Controller().Player().Playing());
  // The bar's maximum is the frame count, one past the last index; PositionBarAtItsMaximum covers
  // setting it to 10.
  EXPECT_EQ(Panel().PositionBar().maximum(), 10);
  EXPECT_EQ(ShownColor(), kFrameColors[0]);

  // setValue emits valueChanged as a thumb drag does; the player seeks to frame 7 and stops
  // playing.
  Panel().PositionBar().setValue(7);  // as a drag of the thumb reports it
  EXPECT_EQ(Controller().Player().CurrentIndex(), 7);
  EXPECT_FALSE(Controller().Player().Playing());
  Controller().PlayClicked();
  // Pause stores the frame reached in PlayMemory, here 7, and the next Play resumes from there.
  Controller().PauseClicked();
  EXPECT_EQ(Controller().PlayMemory(), 7);
  EXPECT_FALSE(Controller().Player().Playing());
  Controller().PlayClicked();
  EXPECT_EQ(Controller().Player().CurrentIndex(), 7);
  EXPECT_EQ(ShownColor(), kFrameColors[7]);
  EXPECT_TRUE(Controller().Player().Playing());

  // Stop resets PlayMemory and the bar to 0 but leaves the image area as it was, so frame 7 stays
  // on show until Play starts again at frame 0.
  Controller().StopClicked();
  EXPECT_EQ(Controller().PlayMemory(), 0);
  EXPECT_EQ(Panel().PositionBar().value(), 0);
  EXPECT_FALSE(Controller().Player().Playing());
  EXPECT_EQ(ShownColor(), kFrameColors[7]);  // the image area keeps its frame
  Controller().PlayClicked();
  EXPECT_EQ(Controller().Player().CurrentIndex(), 0);
  EXPECT_EQ(ShownColor(), kFrameColors[0]);
}

TEST_F(AppTest, PositionBarAtItsMaximumShowsFrameZero) {
  UseTenFrameGif();
  Click(Panel().ModeButton());
  Controller().PlayClicked();
  Panel().PositionBar().setValue(4);
  EXPECT_EQ(ShownColor(), kFrameColors[4]);
  // A value of 10 equals the frame count: the player wraps to index 0, while PlayMemory keeps the
  // raw bar value 10.
  Panel().PositionBar().setValue(10);
  EXPECT_EQ(Controller().Player().CurrentIndex(), 0);
  EXPECT_EQ(ShownColor(), kFrameColors[0]);
  EXPECT_EQ(Controller().PlayMemory(), 10);
}

TEST_F(AppTest, GifChosenInRecordModePlaysWithHiddenControlsAndIsReadyInThePlayer) {
  const std::string path = UseTenFrameGif();
  // In record mode the chosen GIF is loaded and plays, but the window stays a viewfinder with the
  // player controls hidden.
  window_->OnGifChosen(QString::fromStdString(path));
  EXPECT_EQ(Controller().Player().FrameCount(), 10);
  EXPECT_TRUE(Controller().Player().Playing());
  EXPECT_FALSE(Panel().PlayerControlsVisible());
  EXPECT_EQ(Mode(), 1);

  // Leaving the viewfinder pauses the player on the chosen GIF's first frame, ready to play.
  Controller().Player().SeekFrame(6);
  Click(Panel().ModeButton());
  EXPECT_FALSE(Controller().Player().Playing());
  EXPECT_TRUE(Panel().PlayerControlsVisible());
  EXPECT_FALSE(window_->Banner().isVisible());
  EXPECT_EQ(ShownColor(), kFrameColors[0]);
  // Choosing a GIF in player mode starts it playing, with the controls kept visible.
  window_->OnGifChosen(QString::fromStdString(path));
  EXPECT_TRUE(Panel().PlayerControlsVisible());
  EXPECT_FALSE(window_->Banner().isVisible());
  EXPECT_TRUE(Controller().Player().Playing());
}

TEST_F(AppTest, ProgressBarLiftsTheToolbarByItsHeight) {
  Click(Panel().ModeButton());
  const QRect toolbar = Panel().geometry();
  const QRect area = window_->ImageArea().geometry();
  // Showing the progress bar moves the panel up by 5 pixels and takes the same 5 pixels off the
  // image area's height. Hiding it restores the panel's geometry.
  window_->ShowProgress(true);
  window_->SetProgress(45);
  EXPECT_EQ(Panel().geometry(), toolbar.translated(0, -5));
  EXPECT_EQ(window_->ImageArea().height(), area.height() - 5);
  window_->ShowProgress(false);
  EXPECT_EQ(Panel().geometry(), toolbar);
}

TEST_F(AppTest, RecordingLocksTheSizeAndTurnsTheFrameRed) {
  const QSize size = window_->size();
  Click(Panel().RecordButton());
  EXPECT_TRUE(Controller().Recording());
  EXPECT_TRUE(Controller().CaptureTimer().Enabled());
  EXPECT_EQ(Panel().RecordButton().toolTip(), "Stop record");
  EXPECT_EQ(Panel().RecordButton().Glyph(), u'<');
  EXPECT_EQ(window_->palette().color(QPalette::Window), QColor(0xFF0000));
  // While recording, a resize request is ignored, so the size stays as it was before Record.
  window_->resize(size + QSize(40, 30));
  EXPECT_EQ(window_->size(), size);
  window_->move(10, 20);  // moving stays possible
  EXPECT_EQ(window_->pos(), QPoint(10, 20));

  // The Record button does nothing in player mode; the capture goes on there.
  Click(Panel().ModeButton());
  Click(Panel().RecordButton());
  EXPECT_TRUE(Controller().Recording());
  EXPECT_TRUE(Controller().CaptureTimer().Enabled());
}

TEST_F(AppTest, APausedRecordingShowsAmberKeepsItsSizeAndResumesRed) {
  // isVisibleTo(&Panel()) checks the button's own visibility within the panel, whether or not the
  // window itself is exposed.
  EXPECT_FALSE(Panel().PauseRecordingButton().isVisibleTo(&Panel()));
  const QSize size = window_->size();
  Click(Panel().RecordButton());
  ASSERT_TRUE(Panel().PauseRecordingButton().isVisibleTo(&Panel()));
  // Pausing turns the frame amber, shows the "Paused" notice and stops the capture timer, while
  // the size lock holds.
  Click(Panel().PauseRecordingButton());
  EXPECT_TRUE(Controller().RecordingPaused());
  EXPECT_EQ(window_->palette().color(QPalette::Window), QColor(0xFFA000));
  EXPECT_EQ(Panel().PauseRecordingButton().toolTip(), "Resume record");
  EXPECT_TRUE(Panel().NoticeLabel().isVisibleTo(&Panel()));
  EXPECT_EQ(Panel().NoticeLabel().text(), "Paused");
  EXPECT_FALSE(Controller().CaptureTimer().Enabled());
  window_->resize(size + QSize(40, 30));
  EXPECT_EQ(window_->size(), size);

  // Resuming returns the frame to red, hides the notice and restarts the capture timer. Stopping
  // the recording hides the pause button again.
  Click(Panel().PauseRecordingButton());
  EXPECT_FALSE(Controller().RecordingPaused());
  EXPECT_EQ(window_->palette().color(QPalette::Window), QColor(0xFF0000));
  EXPECT_FALSE(Panel().NoticeLabel().isVisibleTo(&Panel()));
  EXPECT_TRUE(Controller().CaptureTimer().Enabled());
  Click(Panel().RecordButton());
  EXPECT_FALSE(Panel().PauseRecordingButton().isVisibleTo(&Panel()));
}

TEST_F(AppTest, SizingTheViewfinderShowsItsHoleSize) {
  // The notice reports the hole's size, which is smaller than the 500 x 300 client by the frame
  // and the toolbar strip.
  window_->resize(500, 300);
  EXPECT_TRUE(Panel().NoticeLabel().isVisibleTo(&Panel()));
  EXPECT_EQ(Panel().NoticeLabel().text(), "484 x 254");
}

// The player's look changes the window's size; that is no sizing of a hole to show.
TEST_F(AppTest, TheHoleSizeIsNotShownInThePlayer) {
  Click(Panel().ModeButton());
  EXPECT_FALSE(Panel().NoticeLabel().isVisibleTo(&Panel())) << "after Mode";
  Click(Panel().ModeButton());
  // A recording ends in the player, and the resize that switch causes must not bring the hole-size
  // notice up.
  Record(3);
  EXPECT_EQ(Mode(), 0);
  EXPECT_FALSE(Panel().NoticeLabel().isVisibleTo(&Panel())) << "after a recording";
}

// A save with output steps says what they did over the player's position bar, not under it, and
// the summary leaves with the player.
TEST_F(AppTest, TheSaveSummaryShowsOverThePositionBar) {
  // The [Output] section is appended after the session has started, yet the save applies Fps=2, so
  // the settings file is read again by the time of the save.
  std::ofstream(folder_ / "Setings.ini", std::ios::app) << "[Output]\nFps=2\n";
  Record(6);
  ASSERT_EQ(Mode(), 0);
  const QLabel& summary = Panel().SummaryLabel();
  ASSERT_TRUE(summary.isVisibleTo(&Panel()));
  EXPECT_TRUE(summary.text().startsWith("2 fps: ")) << summary.text().toStdString();
  EXPECT_TRUE(summary.geometry().intersects(Panel().PositionBar().geometry()));
  // Stacked above the bar (a widget raised is the last of its parent's children).
  const QObjectList& stack = Panel().children();
  EXPECT_GT(stack.indexOf(const_cast<QLabel*>(&summary)), stack.indexOf(&Panel().PositionBar()));
  Click(Panel().ModeButton());
  EXPECT_FALSE(summary.isVisibleTo(&Panel()));
}

// A note wider than the toolbar keeps its start and its end inside it, with the whole text kept.
TEST_F(AppTest, ALongNoteLosesItsMiddleAndStaysInsideTheToolbar) {
  // Sixty x characters make the note wider than the toolbar. The label elides its middle with
  // U+2026, while Note() still returns the full text.
  const QString text = QStringLiteral("Saved ") + QString(60, QChar('x')) + ": 2 fps: 195 KB";
  Panel().ShowNote(text, false);
  const QLabel& label = Panel().SummaryLabel();
  EXPECT_EQ(Panel().Note(), text);
  EXPECT_LE(label.geometry().right(), Panel().width());
  EXPECT_TRUE(label.text().startsWith("Saved x")) << label.text().toStdString();
  EXPECT_TRUE(label.text().endsWith("195 KB")) << label.text().toStdString();
  EXPECT_TRUE(label.text().contains(QChar(0x2026))) << label.text().toStdString();
}

TEST_F(AppTest, HoleDialogOffersTheCommonSizesWithinTheScreen) {
  // The hole is given as position and size inside a 1024 x 768 screen. Presets change only the
  // size and keep the 10, 20 position.
  THoleDialog dialog({10, 20, 300, 200}, {0, 0, 1024, 768}, window_);
  EXPECT_EQ(dialog.Hole(), (TDeviceRect{10, 20, 300, 200}));
  for (QPushButton* preset : dialog.findChildren<QPushButton*>())
    if (preset->text() == "800x600") preset->click();
  EXPECT_EQ(dialog.Hole(), (TDeviceRect{10, 20, 800, 600}));
  for (QPushButton* preset : dialog.findChildren<QPushButton*>())
    if (preset->text() == "1280x720") preset->click();
  // The 1280 width is cut to the screen's 1024, while the 720 height fits within 768.
  EXPECT_EQ(dialog.Hole(), (TDeviceRect{10, 20, 1024, 720})) << "wider than the screen";
}

TEST_F(AppTest, RecordingSavesALoopingGifAndShowsItPausedInPlayerMode) {
  Click(Panel().RecordButton());
  Controller().Recorder().AddCapturedFrame(Capture(20));
  Controller().Recorder().AddCapturedFrame(Capture(27));
  // The count label updates with each captured frame, before the recording stops.
  EXPECT_EQ(Panel().FrameCountLabel().text(), "Count - 2");
  EXPECT_TRUE(Panel().FrameCountLabel().isVisibleTo(&Panel()));
  Controller().Recorder().AddCapturedFrame(Capture(34));
  Click(Panel().RecordButton());
  WaitForSave();

  const auto files = SavedGifs();
  ASSERT_EQ(files.size(), 1u);
  // The file name follows a fixed pattern of digit groups, so a save with no name given still
  // lands in a predictable place.
  EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                               std::regex(R"(\d\d_\d\d_\d{4} \d\d_\d\d\.gif)")))
      << files[0];
  EXPECT_EQ(SharedValue("fie_gif").AsText(), files[0].string());
  const auto gif = testing::ReadWithGiflib(files[0].string());
  ASSERT_EQ(gif.Frames.size(), 3u);
  EXPECT_EQ(gif.Delays, (std::vector<int>{15, 15, 15}));
  EXPECT_TRUE(gif.LoopsForever);
  // The giflib helper packs each pixel as R << 16 | G << 8 | B. Pixel 0 must hold palette entry 20
  // + 7 * i, and pixel 39 entry 21 + 7 * i.
  for (int i = 0; i < 3; ++i) {
    const TRgb left = HalftonePalette()[20 + 7 * i], right = HalftonePalette()[21 + 7 * i];
    EXPECT_EQ(gif.Frames[i][0], uint32_t(left.R << 16 | left.G << 8 | left.B)) << i;
    EXPECT_EQ(gif.Frames[i][39], uint32_t(right.R << 16 | right.G << 8 | right.B)) << i;
  }

  EXPECT_EQ(Mode(), 0);
  EXPECT_FALSE(window_->IsViewfinderStyle());
  EXPECT_EQ(Controller().Player().FrameCount(), 3);
  EXPECT_EQ(Controller().Player().CurrentIndex(), 0);
  EXPECT_FALSE(Controller().Player().Playing());
  // After the save the player sits paused on frame 0, which shows the first capture's left colour.
  EXPECT_EQ(ShownColor(), HalftonePalette()[20]);
  EXPECT_TRUE(Panel().PlayerControlsVisible());
  EXPECT_FALSE(window_->Banner().isVisible());
  EXPECT_FALSE(Panel().FrameCountLabel().isVisibleTo(&Panel()));
  EXPECT_FALSE(window_->ProgressBar().isVisibleTo(window_));
  EXPECT_FALSE(Controller().CaptureTimer().Enabled());

  // Back in the viewfinder and out again: the recording still gives the player controls.
  Click(Panel().ModeButton());
  Click(Panel().ModeButton());
  EXPECT_TRUE(Panel().PlayerControlsVisible());
}

TEST_F(AppTest, TimerEditedAtRunTimeTimesTheNextRecording) {
  // The setting is changed on the running store and read at the next Record click. The first start
  // and stop records no frame, so it writes nothing.
  session_->SettingsStore().SetValue(TSetting::Timer, 100);
  Click(Panel().RecordButton());
  EXPECT_EQ(Controller().CaptureTimer().Interval(), 100);
  Click(Panel().RecordButton());
  Record(2);
  const auto files = SavedGifs();
  ASSERT_EQ(files.size(), 1u);
  // A 100 ms capture interval gives delays of 10 hundredths, so each frame's delay is the interval
  // divided by 10.
  EXPECT_EQ(testing::ReadWithGiflib(files[0].string()).Delays, (std::vector<int>{10, 10}));
}

TEST_F(AppTest, TwoRecordingsInOneMinuteKeepBothFiles) {
  Record(1);
  // The first recording ends in the player, where Record does nothing, so a Mode click returns to
  // the viewfinder.
  Click(Panel().ModeButton());
  // Run back to back, the second recording must add a file rather than replace the first, and it
  // becomes the current two-frame GIF.
  Record(2);
  const auto files = SavedGifs();
  ASSERT_EQ(files.size(), 2u) << "the second recording replaced the first";
  EXPECT_EQ(testing::ReadWithGiflib(SharedValue("fie_gif").AsText()).Frames.size(), 2u);
}

TEST_F(AppTest, RecordingStoppedBeforeItsFirstFrameWritesNothing) {
  // Zero frames: no file, and the window returns to the idle viewfinder with its starting colour.
  Record(0);
  EXPECT_TRUE(SavedGifs().empty());
  EXPECT_EQ(Mode(), 1);
  EXPECT_TRUE(Controller().ViewfinderActive());
  EXPECT_FALSE(Controller().Recording());
  EXPECT_FALSE(Controller().CaptureTimer().Enabled());
  EXPECT_EQ(window_->palette().color(QPalette::Window), QColor(0x008080));
}

TEST_F(AppTest, FailedSaveIsReportedAndReturnsToRecordMode) {
  // A plain file named Gifs blocks creating the folder, so the save fails. Exactly one box must
  // appear, naming the folder path with its trailing slash.
  std::ofstream(folder_ / "Gifs") << "a file where the Gifs folder should be";
  AnswerMessageBoxes();
  Record(2);
  ASSERT_EQ(boxTexts_.size(), 1);
  EXPECT_TRUE(boxTexts_[0].contains(QString::fromStdString((folder_ / "Gifs/").string())))
      << boxTexts_[0].toStdString();
  EXPECT_EQ(Mode(), 1);
  EXPECT_TRUE(Controller().ViewfinderActive());
  EXPECT_FALSE(window_->ProgressBar().isVisibleTo(window_));
  EXPECT_FALSE(Panel().FrameCountLabel().isVisibleTo(&Panel()));
  // No .gif may be left anywhere under the program folder, including a partly written one.
  for (const auto& entry : fs::recursive_directory_iterator(folder_.Path()))
    EXPECT_NE(entry.path().extension(), ".gif") << entry.path();
}

// Counts the paint events a widget gets.
class TPaintCounter : public QObject {
 public:
  // Counts only the paint events seen while the filter is installed.
  int Paints = 0;

 protected:
  // Returning false lets every event, paints included, still reach the window.
  bool eventFilter(QObject*, QEvent* event) override {
    Paints += event->type() == QEvent::Paint;
    return false;
  }
};

// A full-screen recording is saved on a thread of its own: meanwhile the window repaints and takes
// a Mode click (which the save refuses), and its Cancel leaves no file and keeps the spool.
TEST_F(AppTest, WhileA1080pSaveRunsTheWindowAnswersAndCancelKeepsTheSpool) {
  TRecorder& recorder = Controller().Recorder();
  // Keeps all 40 frames even if adding them falls behind the capture timer.
  recorder.DropFramesWhenBehind = false;
  Click(Panel().RecordButton());
  // A linear congruential step per pixel, taking the top byte as the palette index, fills every
  // frame with noise. The Saving() assert after the Mode click needs the save still running, and
  // 40 full-HD noise frames give it that much work.
  uint32_t noise = 1;
  for (int i = 0; i < 40; ++i) {
    TBitmap frame(1920, 1080, TPixelFormat::Pf8);
    frame.SetPalette({HalftonePalette().begin(), HalftonePalette().end()});
    for (int y = 0; y < frame.Height(); ++y)
      for (int x = 0; x < frame.Width(); ++x) {
        noise = noise * 1664525u + 1013904223u;
        frame.Row(y)[x] = uint8_t(noise >> 24);
      }
    recorder.AddCapturedFrame(frame);
  }
  Click(Panel().RecordButton());
  ASSERT_TRUE(Controller().Saving());
  EXPECT_TRUE(Panel().CancelSaveButton().isVisibleTo(&Panel()));

  // The filter goes in after the save has started, and a repaint must arrive within 5 seconds, so
  // the window's event loop keeps running during the save.
  TPaintCounter counter;
  window_->installEventFilter(&counter);
  window_->update();
  EXPECT_TRUE(QTest::qWaitFor([&] { return counter.Paints > 0; }, 5000));
  window_->removeEventFilter(&counter);
  // The save refuses the Mode click, so the mode stays 1.
  Click(Panel().ModeButton());
  EXPECT_EQ(Mode(), 1);
  ASSERT_TRUE(Controller().Saving()) << "the save ended before the window was tried";

  // After Cancel no GIF exists, but the recording's spool file remains in the program folder.
  Panel().CancelSaveButton().click();
  WaitForSave();
  EXPECT_TRUE(SavedGifs().empty());
  EXPECT_EQ(FindSpools(folder_.Path().string()).size(), 1u);
  EXPECT_FALSE(window_->ProgressBar().isVisibleTo(window_));
  EXPECT_FALSE(Panel().CancelSaveButton().isVisibleTo(&Panel()));
  EXPECT_EQ(Mode(), 1);
  EXPECT_TRUE(Controller().ViewfinderActive());
}

// Whatever is clicked or picked while a recording is being saved, the save ends in the player,
// with every control shown, on the new recording.
TEST_F(AppTest, SaveEndsInThePlayerOnTheNewRecording) {
  // The other GIF is written and made current first; the cases then run one after another on the
  // same session.
  const std::string other = UseTenFrameGif();
  struct Case {
    const char* Name;
    std::function<void()> DuringSave;
  };
  const Case cases[] = {
      {"nothing", [] {}},
      {"Mode", [this] { Click(Panel().ModeButton()); }},
      {"Mode twice",
       [this] {
         Click(Panel().ModeButton());
         Click(Panel().ModeButton());
       }},
      {"a file in the Gifs list",
       [this, other] {
         // What the list does on a selection.
         SharedValue("fie_gif").Set(other);
         window_->OnGifChosen(QString::fromStdString(other));
       }},
  };
  for (const Case& c : cases) {
    // Each earlier case ends in the player, so a Mode click returns to the viewfinder before
    // recording again.
    if (Mode() == 0) Click(Panel().ModeButton());
    const size_t before = SavedGifs().size();
    RecordAndStop(3);
    ASSERT_TRUE(Controller().Saving()) << c.Name;
    // Whatever is done during the save, it must end with one more file, player mode, visible
    // controls and the new three-frame recording, not the ten-frame GIF.
    c.DuringSave();
    WaitForSave();
    ASSERT_EQ(SavedGifs().size(), before + 1) << c.Name;
    EXPECT_EQ(Mode(), 0) << c.Name;
    EXPECT_TRUE(Panel().PlayerControlsVisible()) << c.Name;
    // "fie_gif" must name the new output even in the case that set it to the other GIF while the
    // save was running.
    EXPECT_EQ(SharedValue("fie_gif").AsText(), Controller().LastOutputName()) << c.Name;
    EXPECT_EQ(Controller().Player().FrameCount(), 3) << c.Name << ": not the new recording";
  }
}

}  // namespace
}  // namespace quillon::testing
