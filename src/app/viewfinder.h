#pragma once

#include <QDateTime>
#include <QString>

#include "app/recording_window.h"
#include "session/toolbar_view.h"

namespace quillon {

// Turns the main window into the see-through viewfinder and back, locks its size while
// recording and names the output files.
class TViewfinder : public TViewfinderShape {
 public:
  explicit TViewfinder(TRecordingWindow& window);

  void Enter() override;
  void Leave() override;
  void LockSize(bool locked) override;
  std::string NewOutputName() override;
  bool RoomForBanner() const override;

 private:
  TRecordingWindow& window_;
  int lockedWidth_ = 0;
  int lockedHeight_ = 0;
  TRecordingWindow::ResizeHandler savedResizeHandler_;
};

// The path of a recording made at `now` in `gifsFolder` (which ends in "/"):
// "dd_MM_yyyy HH_mm.gif", or with " (2)", " (3)", ... before ".gif" when that name is not free
// (anything has it, a link included, or a save under way is to end under it).
QString OutputNameIn(const QString& gifsFolder, const QDateTime& now);

}  // namespace quillon
