// The player's edit commands in the real window: markers set with [ and ] at the frame shown
// (stepped to with the arrow keys), play looping between them, and the popup menu's edits saved
// as new GIFs in Gifs/, read back by giflib.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <numeric>
#include <set>

#include "app/image_area.h"
#include "app/main_window.h"
#include "app/player_edits.h"
#include "app/session_root.h"
#include "app/toolbar_panel.h"
#include "app/trim_markers.h"
#include "gif/output_steps.h"
#include "library/gif_folder.h"
#include "shared/program_folder.h"
#include "shared/shared_values.h"
#include "support/giflib_frames.h"
#include "support/giflib_writer.h"
#include "support/qt_application.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<TRgb> kColors = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255}, {255, 255, 0},
                                   {0, 255, 255}, {255, 0, 255}, {128, 0, 0}, {0, 128, 0}};

uint32_t Rgb(const TRgb& c) {
  return uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B;
}

class PlayerEditsTest : public testing::QtApplicationTest {
 protected:
  void SetUp() override {
    SetProgramFolder(folder_.Path().string() + "/");
    SharedValue::ResetAllForTests();
    session_ = std::make_unique<TSessionRoot>();
    window_ = &session_->Window();
    session_->Start();
    for (QObject* child : window_->children())
      if (auto* edits = dynamic_cast<TPlayerEdits*>(child)) edits_ = edits;
    ASSERT_NE(edits_, nullptr);
  }

  // Eight frames of their own colours, `delay` hundredths each, shown in the player.
  void PlayGif(int delay) {
    testing::WriteSolidFramesGif(original_, kColors, 16, 8, delay);
    SharedValue("fie_gif").Set(original_);
    session_->Controller().ModeClicked();
    window_->OnGifChosen(QString::fromStdString(original_));
    ASSERT_TRUE(session_->Panel().PlayerControlsVisible());
    ASSERT_EQ(Player().FrameCount(), 8);
  }

  THIGif& Player() { return session_->Controller().Player(); }
  TTrimMarkers& Markers() { return edits_->Markers(); }

  // Shows frame `frame` and presses `key` there.
  void KeyAt(int frame, char key) {
    session_->Panel().PositionBar().setValue(frame);
    QTest::keyClick(window_, key);
  }

  // Runs the popup menu's entry `text` and waits for the GIF it saves; its path.
  std::string RunEntry(const QString& text) {
    QMenu& menu = window_->PopupMenu();
    emit menu.aboutToShow();
    QAction* entry = nullptr;
    for (QAction* action : menu.actions())
      if (action->text() == text) entry = action;
    EXPECT_NE(entry, nullptr) << text.toStdString();
    if (!entry || !entry->isEnabled()) return "";
    const std::string before = SharedValue("fie_gif").AsText();
    entry->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return SharedValue("fie_gif").AsText() != before; }, 20000));
    return SharedValue("fie_gif").AsText();
  }

  // Answers the next dialog that asks for a text with `text`.
  static void AnswerNextDialog(const QString& text) {
    auto* answer = new QTimer;
    QObject::connect(answer, &QTimer::timeout, [answer, text] {
      auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      dialog->setTextValue(text);
      dialog->accept();
      answer->deleteLater();
    });
    answer->start(10);
  }

  testing::TestFolder folder_{"quillon_player_edits"};
  const std::string original_ = (folder_ / "eight.gif").string();
  std::unique_ptr<TSessionRoot> session_;
  TMainWindow* window_ = nullptr;
  TPlayerEdits* edits_ = nullptr;
};

TEST_F(PlayerEditsTest, BracketKeysSetTheMarkersAtTheFrameShown) {
  PlayGif(100);
  window_->show();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  EXPECT_FALSE(Markers().IsSet());
  KeyAt(5, ']');
  KeyAt(2, '[');
  EXPECT_EQ(Markers().In(), 2);
  EXPECT_EQ(Markers().Out(), 5);
  EXPECT_TRUE(Markers().IsSet());
  // The in marker past the out marker takes it along.
  KeyAt(6, '[');
  EXPECT_EQ(Markers().In(), 6);
  EXPECT_EQ(Markers().Out(), 6);
}

TEST_F(PlayerEditsTest, ArrowKeysStepAFrameAndPauseSoTheBracketsTakeIt) {
  PlayGif(2);
  window_->show();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  session_->Controller().PlayClicked();
  session_->Panel().PositionBar().setValue(3);
  QTest::keyClick(window_, Qt::Key_Right);
  EXPECT_FALSE(Player().Playing());
  EXPECT_EQ(Player().CurrentIndex(), 4);
  QTest::keyClick(window_, ']');
  for (int i = 0; i < 6; ++i) QTest::keyClick(window_, Qt::Key_Left);  // stops at the first
  EXPECT_EQ(Player().CurrentIndex(), 0);
  QTest::keyClick(window_, Qt::Key_Right);
  QTest::keyClick(window_, '[');
  EXPECT_EQ(Markers().In(), 1);
  EXPECT_EQ(Markers().Out(), 4);
  for (int i = 0; i < 9; ++i) QTest::keyClick(window_, Qt::Key_Right);  // and at the last
  EXPECT_EQ(Player().CurrentIndex(), 7);
}

TEST_F(PlayerEditsTest, PlayLoopsWithinTheMarkers) {
  PlayGif(2);
  Markers().SetIn(2);
  Markers().SetOut(4);
  // Play starts where the position bar is, then goes on from the in marker after the out one.
  session_->Controller().PlayClicked();
  QTest::qWait(100);
  std::set<int> shown;
  for (int i = 0; i < 60; ++i) {
    QTest::qWait(5);
    shown.insert(Player().CurrentIndex());
  }
  EXPECT_EQ(shown, (std::set<int>{2, 3, 4}));
}

TEST_F(PlayerEditsTest, MenuEditsAreSavedAsNewGifsThatThePlayerThenShows) {
  struct TCase {
    const char* Entry;
    std::vector<int> Colors;  // of the original frames, in order
    std::vector<int> Delays;
  };
  const std::vector<TCase> cases = {
      {"Save trimmed copy", {2, 3, 4, 5}, {10, 10, 10, 10}},
      {"Cut this stretch", {0, 1, 6, 7}, {10, 10, 10, 10}},
      {"Speed 2x", {0, 1, 2, 3, 4, 5, 6, 7}, {5, 5, 5, 5, 5, 5, 5, 5}},
  };
  PlayGif(10);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Entry);
    SharedValue("fie_gif").Set(original_);
    window_->OnGifChosen(QString::fromStdString(original_));
    Markers().SetIn(2);
    Markers().SetOut(5);
    const std::string saved = RunEntry(QString::fromUtf8(c.Entry));
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(fs::path(saved).parent_path(), fs::path(GifsFolder()).parent_path());
    const testing::GiflibAnimation gif = testing::ReadWithGiflib(saved);
    std::vector<uint32_t> colors;
    for (const auto& frame : gif.Frames) colors.push_back(frame[0]);
    std::vector<uint32_t> expected;
    for (int i : c.Colors) expected.push_back(Rgb(kColors[size_t(i)]));
    EXPECT_EQ(colors, expected);
    EXPECT_EQ(gif.Delays, c.Delays);
    EXPECT_EQ(Player().FrameCount(), int(c.Colors.size())) << "the player does not show it";
    EXPECT_FALSE(Markers().IsSet()) << "the markers stayed on the new GIF";
    const QString& note = session_->Panel().Note();
    EXPECT_TRUE(note.startsWith(
        QStringLiteral("Saved %1: ").arg(QString::fromStdString(fs::path(saved).filename()))))
        << note.toStdString();
  }
  EXPECT_EQ(testing::ReadWithGiflib(original_).Frames.size(), 8u) << "the original changed";
}

TEST_F(PlayerEditsTest, ADraggedRectangleCropsToWhatItCoversAndSaysHowWhileArmed) {
  PlayGif(10);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
  QMenu& menu = window_->PopupMenu();
  emit menu.aboutToShow();
  for (QAction* action : menu.actions())
    if (action->text() == "Crop to a dragged rectangle") action->trigger();
  EXPECT_EQ(window_->cursor().shape(), Qt::CrossCursor);
  const QLabel& note = session_->Panel().SummaryLabel();
  EXPECT_TRUE(note.isVisible());
  EXPECT_EQ(note.text(), "Drag over the picture to crop it");

  // Over the left half of the 16 x 8 picture as the image area shows it.
  const TImageArea& image = window_->ImageArea();
  const QRect shown = FitRect(image.width(), image.height(), 16, 8).translated(image.pos());
  const QPoint from = shown.topLeft(), to(shown.left() + shown.width() / 2, shown.bottom() + 1);
  const std::string before = SharedValue("fie_gif").AsText();
  QTest::mousePress(window_, Qt::LeftButton, {}, from);
  QTest::mouseMove(window_, to);
  QTest::mouseRelease(window_, Qt::LeftButton, {}, to);
  ASSERT_TRUE(QTest::qWaitFor([&] { return SharedValue("fie_gif").AsText() != before; }, 20000));
  EXPECT_NE(window_->cursor().shape(), Qt::CrossCursor);
  EXPECT_FALSE(note.isVisible() && note.text() == "Drag over the picture to crop it");
  const testing::GiflibAnimation gif = testing::ReadWithGiflib(SharedValue("fie_gif").AsText());
  EXPECT_EQ(gif.Width, 8);
  EXPECT_EQ(gif.Height, 8);
  EXPECT_EQ(gif.Frames.size(), 8u);

  // Armed again, then back to the viewfinder: the cross goes with the player.
  emit menu.aboutToShow();
  for (QAction* action : menu.actions())
    if (action->text() == "Crop to a dragged rectangle") action->trigger();
  ASSERT_EQ(window_->cursor().shape(), Qt::CrossCursor);
  session_->Controller().ModeClicked();
  EXPECT_NE(window_->cursor().shape(), Qt::CrossCursor);
}

// "Fit to a size..." saves a copy within the size that takes the whole time and says what it
// did; a GIF that already fits is left as it is and the note says so.
TEST_F(PlayerEditsTest, FitToASizeSavesACopyWithinItOrSaysItAlreadyFits) {
  PlayGif(10);
  const uint64_t size = fs::file_size(original_);
  const QString& note = session_->Panel().Note();

  AnswerNextDialog(QString::number(size));
  const std::string before = SharedValue("fie_gif").AsText();
  emit window_->PopupMenu().aboutToShow();
  for (QAction* action : window_->PopupMenu().actions())
    if (action->text() == "Fit to a size...") action->trigger();
  EXPECT_EQ(SharedValue("fie_gif").AsText(), before);
  EXPECT_EQ(
      note,
      QStringLiteral("eight.gif already fits: %1").arg(QString::fromStdString(DescribeSize(size))));

  // Below the 313 bytes the eight frames take saved again as they are.
  const uint64_t budget = 250;
  AnswerNextDialog(QString::number(budget));
  const std::string fitted = RunEntry(QStringLiteral("Fit to a size..."));
  ASSERT_FALSE(fitted.empty());
  EXPECT_EQ(fs::path(fitted).filename(), "eight fitted.gif");
  EXPECT_LE(fs::file_size(fitted), budget);
  const testing::GiflibAnimation gif = testing::ReadWithGiflib(fitted);
  EXPECT_EQ(std::accumulate(gif.Delays.begin(), gif.Delays.end(), 0), 80);
  EXPECT_LT(gif.Frames.size(), 8u);
  EXPECT_TRUE(note.startsWith(QStringLiteral("Fitted copy: ")) &&
              note.contains(QStringLiteral(" fps")))
      << note.toStdString();
}

TEST_F(PlayerEditsTest, TrimEntriesWaitForMarkers) {
  PlayGif(10);
  QMenu& menu = window_->PopupMenu();
  emit menu.aboutToShow();
  for (QAction* action : menu.actions()) {
    const bool trims =
        action->text() == "Save trimmed copy" || action->text() == "Cut this stretch";
    if (trims || action->text() == "Cut still ends") {
      EXPECT_EQ(action->isEnabled(), !trims) << action->text().toStdString();
    }
  }
}

}  // namespace
}  // namespace quillon::testing
