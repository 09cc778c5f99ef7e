/*
 * Adds editing to the player: in and out markers on the position bar, keys, a scissors button, and
 * popup menu entries that each build a TEditPlan and pass it to Save. Save checks CanEdit, pauses
 * the player, shows progress and runs SaveEditedGif on a worker thread. The result comes back to
 * the GUI thread through invokeMethod into Saved, which joins the thread, hands the new file to
 * the window's OnGifChosen and shows a note. The player's earlier OnOpened and OnFrame handlers
 * are wrapped, not replaced. One event filter watches the toolbar, the position bar and the
 * window, and it also runs the rubber-band crop drag.
 */
#include "app/player_edits.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRubberBand>
#include <QShortcut>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <new>

#include "app/image_area.h"
#include "app/main_window.h"
#include "app/toolbar_panel.h"
#include "app/trim_markers.h"
#include "edit/edit_text.h"
#include "gif/output_steps.h"
#include "library/gif_folder.h"
#include "session/toolbar_controller.h"
#include "session/toolbar_geometry.h"
#include "shared/free_name.h"
#include "shared/shared_names.h"
#include "shared/shared_values.h"

namespace quillon {

namespace {

// A plan whose From and To hold the two marker frames; every other field keeps its default.
TEditPlan Trim(int from, int to) {
  TEditPlan plan;
  plan.From = TFramePoint{false, from};
  plan.To = TFramePoint{false, to};
  return plan;
}

}  // namespace

TPlayerEdits::TPlayerEdits(TMainWindow& window, TToolbarController& session,
                           const TSettingsStore& settings)
    : QObject(&window),
      window_(window),
      session_(session),
      settings_(settings),
      toolbar_(window.Toolbar()),
      positionBar_(window.Toolbar().PositionBar()) {
  TToolbarPanel& toolbar = toolbar_;
  markers_ = new TTrimMarkers(positionBar_);
  trimButton_ = new QToolButton(&toolbar);
  trimButton_->setText(QString(QChar(0x2702)));
  trimButton_->setToolTip(QStringLiteral("Save trimmed copy"));
  trimButton_->setAutoRaise(true);
  // This uses the toolbar's width at construction; eventFilter moves the button again on each
  // toolbar resize.
  trimButton_->setGeometry(toolbar.width() - kTrimButtonSide - kTrimButtonRightGap, kTrimButtonTop,
                           kTrimButtonSide, kTrimButtonSide);
  trimButton_->hide();
  toolbar_.installEventFilter(this);
  positionBar_.installEventFilter(this);
  window.installEventFilter(this);
  connect(trimButton_, &QToolButton::clicked, this,
          [this] { Save(Trim(markers_->In(), markers_->Out()), "trimmed"); });
  // The position bar shows with the player's controls.
  markers_->OnChanged = [this] {
    // eventFilter also calls this when the position bar shows or hides, so the button follows the
    // player's controls.
    trimButton_->setVisible(markers_->IsSet() && !positionBar_.isHidden());
  };

  THIGif& player = Player();
  // Play opens the file again: the markers stay while it is the same GIF.
  player.OnOpened = [this, opened = player.OnOpened] {
    const std::string gif = SharedValue(kGifFileValue).AsText();
    // A new path resets the markers, and so does the same path with a different frame count, as
    // when the file was replaced.
    if (gif != markedGif_ || Player().FrameCount() != markers_->Count()) {
      markedGif_ = gif;
      markers_->Reset(Player().FrameCount());
    }
    if (opened) opened();
  };
  // Play goes on from the in marker after the out marker.
  player.OnFrame = [this, shown = player.OnFrame](const TBitmap& frame) {
    THIGif& player = Player();
    const int at = player.CurrentIndex();
    // Only during playback: with In 5 and Out 20, reaching frame 21 seeks to 5 and resumes without
    // showing 21. Stepping while paused still shows frames outside the markers.
    if (player.Playing() && markers_->IsSet() && (at < markers_->In() || at > markers_->Out())) {
      player.SeekFrame(markers_->In());
      player.Resume();
      return;
    }
    if (shown) shown(frame);
  };

  // Left and Right step a frame back or on and pause there, so that [ and ] take the exact frame.
  for (const int step : {-1, 1}) {
    // The shortcuts belong to the window, so they work wherever it has focus.
    auto* key = new QShortcut(QKeySequence(step < 0 ? Qt::Key_Left : Qt::Key_Right), &window_);
    connect(key, &QShortcut::activated, this, [this, step] {
      if (!CanEdit()) return;
      // CanEdit guarantees at least one frame, so the clamp's upper bound is never below 0. With
      // 10 frames, Right on frame 9 stays at 9.
      positionBar_.setValue(
          std::clamp(Player().CurrentIndex() + step, 0, Player().FrameCount() - 1));
    });
  }
  for (const bool in : {true, false}) {
    auto* key = new QShortcut(QKeySequence(QString::fromLatin1(in ? "[" : "]")), &window_);
    connect(key, &QShortcut::activated, this, [this, in] {
      if (!CanEdit()) return;
      if (in)
        markers_->SetIn(Player().CurrentIndex());
      else
        markers_->SetOut(Player().CurrentIndex());
    });
  }
  AddMenuEntries();
}

// The worker captures this, so it must finish before the members go.
TPlayerEdits::~TPlayerEdits() {
  // A save under way ends first: its file is complete or not there at all.
  if (save_.joinable()) save_.join();
}

THIGif& TPlayerEdits::Player() {
  return session_.Player();
}

// No save running, player controls shown, at least one frame, no recording. Save checks this
// again, so a stale menu or key cannot start an edit.
bool TPlayerEdits::CanEdit() {
  return !saving_ && toolbar_.PlayerControlsVisible() && Player().FrameCount() > 0 &&
         !session_.Recording();
}

void TPlayerEdits::AddMenuEntries() {
  QMenu& menu = window_.PopupMenu();
  menu.addSeparator();
  // Each entry's lambda runs with this as its context, so it is dropped with this object.
  const auto add = [&](const char* text, auto run) {
    QAction* action = menu.addAction(QString::fromUtf8(text));
    connect(action, &QAction::triggered, this, run);
    return action;
  };
  trimAction_ =
      add("Save trimmed copy", [this] { Save(Trim(markers_->In(), markers_->Out()), "trimmed"); });
  cutAction_ = add("Cut this stretch", [this] {
    TEditPlan plan;
    plan.CutFrom = TFramePoint{false, markers_->In()};
    plan.CutTo = TFramePoint{false, markers_->Out()};
    Save(plan, "cut");
  });
  editActions_.push_back(add("Cut still ends", [this] {
    TEditPlan plan;
    plan.CutStillEnds = true;
    Save(plan, "without still ends");
  }));
  for (const double speed : {2.0, 0.5}) {
    // The name becomes the file's suffix, as in "clip 2x.gif".
    const std::string name = speed > 1 ? "2x" : "0.5x";
    editActions_.push_back(add(speed > 1 ? "Speed 2x" : "Speed 0.5x", [this, speed, name] {
      TEditPlan plan;
      plan.Speed = speed;
      Save(plan, name);
    }));
  }
  editActions_.push_back(add("Speed...", [this] { AskSpeed(); }));
  editActions_.push_back(add("Keep every n-th frame...", [this] { AskKeepEvery(); }));
  editActions_.push_back(add("Crop...", [this] { AskCrop(); }));
  editActions_.push_back(add("Crop to a dragged rectangle", [this] { ArmCrop(true); }));
  editActions_.push_back(add("Fit to a size...", [this] { AskFitSize(); }));
  // Enablement is worked out each time the menu opens, since recording, saving and markers change
  // in between.
  connect(&menu, &QMenu::aboutToShow, this, [this] { EnableEntries(); });
}

void TPlayerEdits::EnableEntries() {
  const bool can = CanEdit();
  trimAction_->setEnabled(can && markers_->IsSet());
  cutAction_->setEnabled(can && markers_->IsSet());
  for (QAction* action : editActions_) action->setEnabled(can);
}

void TPlayerEdits::AskSpeed() {
  bool ok = false;
  const QString text =
      QInputDialog::getText(&window_, window_.windowTitle(),
                            QStringLiteral("Play it this many times as fast (0.5, 2, 3):"),
                            QLineEdit::Normal, QStringLiteral("1.5"), &ok);
  if (!ok) return;
  TEditPlan plan;
  try {
    // ParseSpeed reports bad text by throwing invalid_argument, whose message is shown. The suffix
    // is the trimmed text as typed: "1.5" gives "1.5x".
    plan.Speed = ParseSpeed(text.trimmed().toStdString());
  } catch (const std::invalid_argument& wrong) {
    return ShowFailure(QString::fromStdString(wrong.what()));
  }
  Save(plan, text.trimmed().toStdString() + "x");
}

void TPlayerEdits::AskKeepEvery() {
  bool ok = false;
  // Default 2, range 2 to 1000, step 1.
  const int every =
      QInputDialog::getInt(&window_, window_.windowTitle(),
                           QStringLiteral("Keep every n-th frame, n:"), 2, 2, 1000, 1, &ok);
  if (!ok) return;
  TEditPlan plan;
  plan.KeepEvery = every;
  Save(plan, "every " + std::to_string(every));
}

void TPlayerEdits::AskCrop() {
  const TPlaybackGif& gif = Player().Gif();
  bool ok = false;
  const QString text = QInputDialog::getText(
      &window_, window_.windowTitle(), QStringLiteral("Crop to the rectangle X,Y,W,H:"),
      QLineEdit::Normal, QStringLiteral("0,0,%1,%2").arg(gif.CanvasWidth).arg(gif.CanvasHeight),
      &ok);
  if (!ok) return;
  TEditPlan plan;
  try {
    plan.Crop = ParseCrop(text.trimmed().toStdString());
  } catch (const std::invalid_argument& wrong) {
    return ShowFailure(QString::fromStdString(wrong.what()));
  }
  Save(plan, "cropped");
}

void TPlayerEdits::AskFitSize() {
  // The size of the settings' budget when there is one; else what chats and forums take.
  const int64_t budget = RecorderOptionsFrom(settings_).Output.MaxBytes;
  const QString asked =
      budget > 0 ? QStringLiteral("%1K").arg(budget / 1024) : QStringLiteral("10M");
  bool ok = false;
  const QString text = QInputDialog::getText(
      &window_, window_.windowTitle(), QStringLiteral("Fit it into this size (as 10M or 500K):"),
      QLineEdit::Normal, asked, &ok);
  if (!ok) return;
  TEditPlan plan;
  // Spaces are removed and the text uppercased, so "500 k" reads as "500K". A result of zero or
  // less is treated as unreadable.
  plan.Output.MaxBytes = ParseByteSize(QString(text).remove(QChar(' ')).toUpper().toStdString());
  if (plan.Output.MaxBytes <= 0)
    return ShowFailure(QStringLiteral("\"%1\" is not a size such as 10M or 500K").arg(text));
  const std::string input = THIGif::ResolveFileName(SharedValue(kGifFileValue).AsText());
  std::error_code error;
  const uint64_t bytes = std::filesystem::file_size(input, error);
  // When the size cannot be read, the fit goes ahead. When the file is already within the budget,
  // only a note is shown and no copy is made.
  if (!error && bytes <= uint64_t(plan.Output.MaxBytes)) {
    toolbar_.ShowNote(
        QStringLiteral("%1 already fits: %2")
            .arg(QString::fromStdString(std::filesystem::path(input).filename().string()),
                 QString::fromStdString(DescribeSize(bytes))),
        false);
    return;
  }
  Save(plan, "fitted");
}

void TPlayerEdits::ArmCrop(bool armed) {
  cropArmed_ = armed;
  if (armed) {
    window_.setCursor(Qt::CrossCursor);
    toolbar_.ShowNote(QStringLiteral("Drag over the picture to crop it"), true);
  } else {
    window_.unsetCursor();
    toolbar_.HideNote();
  }
}

void TPlayerEdits::CropToArea(const QRect& area) {
  const TPlaybackGif& gif = Player().Gif();
  const TImageArea& image = window_.ImageArea();
  // FitRect works in image-area coordinates; the translation moves the result into window
  // coordinates, where the drag positions are.
  const QRect shown = FitRect(image.width(), image.height(), gif.CanvasWidth, gif.CanvasHeight)
                          .translated(image.pos());
  if (shown.isEmpty()) return;
  // The drag is clipped to the picture and measured from the picture's top-left corner.
  const QRect inside = area.intersected(shown).translated(-shown.topLeft());
  // Example: a 640-wide canvas shown 320 wide maps x 100 to 200. int64_t keeps the product from
  // overflowing.
  const auto scaleX = [&](int x) { return int(int64_t(x) * gif.CanvasWidth / shown.width()); };
  const auto scaleY = [&](int y) { return int(int64_t(y) * gif.CanvasHeight / shown.height()); };
  TEditPlan plan;
  // The third and fourth values are the scaled far edges, left + width and top + height.
  plan.Crop =
      TPixelRect{scaleX(inside.left()), scaleY(inside.top()),
                 scaleX(inside.left() + inside.width()), scaleY(inside.top() + inside.height())};
  // A drag that misses the picture, or scales to nothing, saves nothing.
  if (plan.Crop->IsEmpty()) return;
  Save(plan, "cropped");
}

// Also called while the window is being destroyed: only the watched widgets are touched.
bool TPlayerEdits::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &toolbar_ && event->type() == QEvent::Resize)
    trimButton_->move(toolbar_.width() - kTrimButtonSide - kTrimButtonRightGap, trimButton_->y());
  if (watched == &positionBar_ &&
      (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    // This re-evaluates the trim button's visibility for the new state of the bar.
    markers_->OnChanged();
    // Leaving the player ends a crop that waits for its drag.
    if (event->type() == QEvent::Hide && cropArmed_) ArmCrop(false);
  }
  // Only mouse events on the window while a crop is armed are handled; returning false lets every
  // other event through.
  if (watched != &window_ || !cropArmed_) return false;
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease)
    return false;
  const auto* mouse = static_cast<const QMouseEvent*>(event);
  switch (type) {
    case QEvent::MouseButtonPress:
      // Any other button, or a state where editing is not possible, disarms the crop and lets the
      // press through, so a right click still opens the menu.
      if (mouse->button() != Qt::LeftButton || !CanEdit()) {
        ArmCrop(false);
        return false;
      }
      cropStart_ = mouse->position().toPoint();
      // The band is created once and reused on later drags.
      if (!cropBand_) cropBand_ = new QRubberBand(QRubberBand::Rectangle, &window_);
      cropBand_->setGeometry(QRect(cropStart_, QSize()));
      cropBand_->show();
      // Consuming the press keeps the window's mousePressEvent from starting a window move.
      return true;
    case QEvent::MouseMove:
      if (!cropBand_ || !cropBand_->isVisible()) return false;
      // normalized() handles drags up or to the left.
      cropBand_->setGeometry(QRect(cropStart_, mouse->position().toPoint()).normalized());
      return true;
    case QEvent::MouseButtonRelease:
      if (!cropBand_ || !cropBand_->isVisible()) return false;
      cropBand_->hide();
      ArmCrop(false);
      CropToArea(QRect(cropStart_, mouse->position().toPoint()).normalized());
      return true;
    default:
      return false;
  }
}

void TPlayerEdits::Save(const TEditPlan& plan, const std::string& suffix) {
  if (!CanEdit()) return;
  const std::string input = THIGif::ResolveFileName(SharedValue(kGifFileValue).AsText());
  // Example: input "clip.gif" with the suffix "trimmed" asks for "clip trimmed.gif" in the Gifs
  // folder, passed through FirstFreeName.
  const std::string output = FirstFreeName(
      GifsFolder() + std::filesystem::path(input).stem().string() + " " + suffix + ".gif");
  TSaveOptions options;
  options.Flags = RecorderOptionsFrom(settings_).Flags;
  // This runs on the worker thread; invokeMethod with this as context queues the update to the GUI
  // thread.
  options.Progress = [this](int percent) {
    QMetaObject::invokeMethod(this, [this, percent] { window_.SetProgress(percent); });
  };
  // saving_ is set before the thread starts, so CanEdit refuses further edits until Saved clears
  // it.
  saving_ = true;
  Player().Pause();
  window_.SetProgress(0);
  window_.ShowProgress(true);
  // The thread works on copies of the input, plan, options and output name. It still captures
  // this, which the destructor's join covers.
  save_ = std::thread([this, input, plan, options, output] {
    std::string path, failure, summary;
    try {
      std::error_code error;
      std::filesystem::create_directories(GifsFolder(), error);
      path = SaveEditedGif(input, plan, options, output, TPublish::NextFreeName, &summary);
    } catch (const std::bad_alloc&) {
      failure = "Not enough memory";
    } catch (const std::exception& error) {
      failure = error.what();
    }
    QMetaObject::invokeMethod(this,
                              [this, path, failure, summary] { Saved(path, failure, summary); });
  });
}

void TPlayerEdits::Saved(const std::string& path, const std::string& failure,
                         const std::string& summary) {
  // Posting the result is the worker's last step, so this join returns promptly.
  save_.join();
  saving_ = false;
  window_.ShowProgress(false);
  if (!failure.empty()) return ShowFailure(QString::fromStdString(failure));
  // The shared value is set first, so whatever OnGifChosen sets off reads the new path.
  SharedValue(kGifFileValue).Set(path);
  if (window_.OnGifChosen) window_.OnGifChosen(QString::fromStdString(path));
  // The player now shows the new file: say which, as the original is still there; a fitted copy
  // says what the size budget did instead, as its name is the original's with "fitted".
  std::error_code error;
  // If the size cannot be read, the note shows 0.
  const uint64_t bytes = std::filesystem::file_size(path, error);
  const QString name = QString::fromStdString(std::filesystem::path(path).filename().string());
  toolbar_.ShowNote(summary.empty()
                        ? QStringLiteral("Saved %1: %2")
                              .arg(name, QString::fromStdString(DescribeSize(error ? 0 : bytes)))
                        : QStringLiteral("Fitted copy: %1").arg(QString::fromStdString(summary)),
                    false);
}

void TPlayerEdits::ShowFailure(const QString& text) {
  QMessageBox::warning(&window_, window_.windowTitle(),
                       QStringLiteral("The edit was not saved: %1").arg(text));
}

}  // namespace quillon
