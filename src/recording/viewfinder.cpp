/*
 * Switches the window between the shaped, see-through record mode and the player look, and names
 * the GIF a recording is saved as. Enter cuts a hole into the window's shape and Leave clears the
 * shape. Start locks the size by swapping in a resize handler, which Stop puts back before it
 * chooses the output name. Every visible change goes out through the On callbacks.
 */
#include "recording/viewfinder.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPalette>

#include "recording/capture_geometry.h"
#include "shared/program_folder.h"
#include "shared/raise.h"

namespace quillon {

bool IsExistingFile(const QString& path) {
  const QFileInfo info(path);
  return !path.isEmpty() && info.exists() && !info.isDir();
}

QString OutputNameIn(const QString& gifsFolder, const QDateTime& now) {
  const QString stem = gifsFolder + now.toString(QStringLiteral("dd_MM_yyyy HH_mm"));
  QString name = stem + QStringLiteral(".gif");
  // Numbering starts at 2: with stem.gif and stem (2).gif taken, the result is stem (3).gif.
  for (int n = 2; QFileInfo::exists(name); ++n) name = stem + QStringLiteral(" (%1).gif").arg(n);
  return name;
}

TViewfinder::TViewfinder(TRecordingWindow& window) : window_(window) {}

void TViewfinder::SetMode(int value) {
  if (value != 0)
    Enter();
  else
    Leave();
}

void TViewfinder::Enter() {
  active_ = true;
  Raise(OnPlayerControlsVisible, false);
  window_.SetViewfinderStyle(true);
  const QColor idle(kIdleColour);
  window_.SetBackground(idle);
  Raise(OnColour, idle);
  const QSize outer = window_.OuterRect().size();
  // Half of what the frame adds to the width: an outer width of 420 around a client of 400 gives
  // 10.
  borderWidth_ = (outer.width() - window_.ClientSize().width()) / 2;
  const TEdges hole = SeeThroughRect(outer.width(), outer.height(), borderWidth_);
  QRegion shape(0, 0, outer.width(), outer.height());
  // A window too small for a hole keeps its whole shape.
  if (hole.Width() > 0 && hole.Height() > 0)
    shape -= QRegion(hole.left, hole.top, hole.Width(), hole.Height());
  window_.SetShape(shape);
  window_.MakeTopmost();
}

void TViewfinder::Leave() {
  window_.SetShape(QRegion());
  window_.SetViewfinderStyle(false);
  window_.SetBackground(QApplication::palette().color(QPalette::Button));
  Raise(OnColour, QColor(kPlayerColour));
  // Player controls show only when the last recording's file exists, and the banner shows only
  // when it does not.
  const bool saved = IsExistingFile(lastOutputName_);
  Raise(OnPlayerControlsVisible, saved);
  Raise(OnBannerVisible, !saved);
  active_ = false;
}

void TViewfinder::ToggleRecording() {
  if (!active_) return;
  if (recording_)
    Stop();
  else
    Start();
}

void TViewfinder::Start() {
  const QSize outer = window_.OuterRect().size();
  lockedWidth_ = outer.width();
  lockedHeight_ = outer.height();
  savedResizeHandler_ = window_.CurrentResizeHandler();
  // Any resize during a recording is snapped back to the size the recording started with.
  window_.SetResizeHandler([this] {
    const QSize now = window_.OuterRect().size();
    if (now != QSize(lockedWidth_, lockedHeight_))
      window_.SetOuterSize(lockedWidth_, lockedHeight_);
  });
  Raise(OnRecordGlyph, QStringLiteral("<"));
  Raise(OnRecordHint, QStringLiteral("Stop record"));
  recording_ = true;
  Raise(OnColour, QColor(kRecordingColour));
  Raise(OnStarted);
}

void TViewfinder::Stop() {
  window_.SetResizeHandler(savedResizeHandler_);
  Raise(OnRecordGlyph, QStringLiteral(":"));
  Raise(OnRecordHint, QStringLiteral("Start record"));
  recording_ = false;
  Raise(OnColour, QColor(kIdleColour));
  // The name is chosen at the stop, so it carries the minute of the stop.
  lastOutputName_ = MakeOutputName();
  Raise(OnOutputFileName, lastOutputName_);
  Raise(OnStopped);
}

QString TViewfinder::MakeOutputName() const {
  const QString folder = QString::fromStdString(ProgramFolder()) + QStringLiteral("Gifs/");
  QDir().mkpath(folder);
  return OutputNameIn(folder, QDateTime::currentDateTime());
}

void TViewfinder::UpdateBanner() {
  bool visible = true;
  const QSize outer = window_.OuterRect().size();
  // The banner hides in mode 1, when the current GIF file exists, or when the window is 300 wide
  // or 200 high or less.
  if (mode_.AsInt() == 1)
    visible = false;
  else if (IsExistingFile(QString::fromStdString(gifFile_.AsText())))
    visible = false;
  else if (outer.width() <= 300 || outer.height() <= 200)
    visible = false;
  Raise(OnBannerVisible, visible);
}

}  // namespace quillon
