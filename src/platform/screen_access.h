#pragma once

#include <memory>
#include <string>

#include "platform/screen_source.h"

namespace quillon {

// The screen as recordings and snapshots see it. A screen-cast portal's session is opened for
// each recording or snapshot and closed when it ends, so the desktop's sharing indicator shows
// only then (with the restore token it starts in tens of milliseconds); any other source is
// opened once.
class TScreenAccess {
 public:
  explicit TScreenAccess(std::string tokenFile);
  ~TScreenAccess();

  // Picks the kind of source at start, without opening a portal session yet; returns what the
  // user should be told, or "".
  std::string Open();
  // The source for a recording or snapshot that starts now. Null with `problem` set when the
  // screen cannot be seen for it (the user cancelled the portal's dialog); the portal may ask
  // the user meanwhile.
  TScreenSource* Acquire(std::string& problem);
  // Ends the portal's session once the recording or snapshot is done.
  void Release();
  // The source open now; null between recordings on a portal.
  TScreenSource* Current() const { return source_.get(); }
  // Whether the screen comes through a portal, which shares the monitor the user picked.
  bool PicksAMonitor() const { return perRecording_; }
  // Forgets the portal's restore token: the next recording asks which monitor to share.
  void ForgetMonitor();

 private:
  std::string tokenFile_;
  std::unique_ptr<TScreenSource> source_;
  bool perRecording_ = false;
};

}  // namespace quillon
