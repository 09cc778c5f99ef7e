/*
 * Switches the recording window between the see-through viewfinder and its normal look. The
 * viewfinder shape is the whole outer rectangle minus the hole that SeeThroughRect computes.
 * Locking swaps in a resize handler that snaps the window back to the size it had when locked, and
 * unlocking restores the handler saved then. Output names are built from the current date and time
 * under the program's Gifs folder.
 */
#include "app/viewfinder.h"

#include <QDir>

#include "session/capture_geometry.h"
#include "shared/free_name.h"
#include "shared/program_folder.h"
#include "shared/raise.h"

namespace quillon {

QString OutputNameIn(const QString& gifsFolder, const QDateTime& now) {
  const QString name =
      gifsFolder + now.toString(QStringLiteral("dd_MM_yyyy HH_mm")) + QStringLiteral(".gif");
  // FirstFreeName supplies the numbered variant when the plain name is taken.
  return QString::fromStdString(FirstFreeName(name.toStdString()));
}

TViewfinder::TViewfinder(TRecordingWindow& window) : window_(window) {}

void TViewfinder::Enter() {
  window_.SetViewfinderStyle(true);
  const QSize outer = window_.OuterRect().size();
  // The frame is taken as half the difference between the outer and client widths, so both sides
  // count as equal.
  const int border = (outer.width() - window_.ClientSize().width()) / 2;
  const TEdges hole = SeeThroughRect(outer.width(), outer.height(), border);
  QRegion shape(0, 0, outer.width(), outer.height());
  // A hole with no area leaves the shape whole, with no see-through part.
  if (hole.Width() > 0 && hole.Height() > 0)
    shape -= QRegion(hole.Left, hole.Top, hole.Width(), hole.Height());
  window_.SetShape(shape);
  window_.MakeTopmost();
}

void TViewfinder::Leave() {
  window_.SetShape(QRegion());
  window_.SetViewfinderStyle(false);
}

void TViewfinder::LockSize(bool locked) {
  // Restores the handler saved by the last call that locked the size.
  if (!locked) return window_.SetResizeHandler(savedResizeHandler_);
  const QSize outer = window_.OuterRect().size();
  lockedWidth_ = outer.width();
  lockedHeight_ = outer.height();
  savedResizeHandler_ = window_.CurrentResizeHandler();
  // After any resize that changes the size, the window is put back to the size it had when locked.
  window_.SetResizeHandler([this] {
    const QSize now = window_.OuterRect().size();
    if (now != QSize(lockedWidth_, lockedHeight_))
      window_.SetOuterSize(lockedWidth_, lockedHeight_);
  });
}

std::string TViewfinder::NewOutputName() {
  const QString folder = QString::fromStdString(ProgramFolder()) + QStringLiteral("Gifs/");
  // The folder is created, together with any missing parents, before a name is chosen in it.
  QDir().mkpath(folder);
  return OutputNameIn(folder, QDateTime::currentDateTime()).toStdString();
}

bool TViewfinder::RoomForBanner() const {
  const QSize outer = window_.OuterRect().size();
  // Both limits are strict: a window exactly 300 wide has no room.
  return outer.width() > 300 && outer.height() > 200;
}

}  // namespace quillon
