#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/pipewire_stream.h"
#include "platform/screen_source.h"
#include "platform/screencast_portal.h"
#include "platform/shared_monitor.h"

namespace quillon {

// One monitor through the screen-cast portal and its PipeWire stream. The monitor's rectangle
// of the X11 root window is found among XWayland's `monitors` by the place the portal gives;
// the stream's pictures are sampled to that rectangle's size.
// Why a portal source did not open: the portal cannot share here, or the user said no (or has
// to pick the monitor anew).
enum class TPortalRefusal { Unavailable, ByTheUser };

class TPortalScreenSource : public TScreenSource {
 public:
  // Null with `problem` set when the portal or its stream does not work, or the shared monitor
  // cannot be placed.
  static std::unique_ptr<TPortalScreenSource> Open(const std::string& tokenFile,
                                                   const std::vector<TRootRect>& monitors,
                                                   std::string& problem);
  static std::unique_ptr<TPortalScreenSource> Open(const std::string& tokenFile,
                                                   const std::vector<TRootRect>& monitors,
                                                   std::string& problem, TPortalRefusal& refusal);
  TScreenPixels CopyArea(int x, int y, int w, int h) override;
  std::string Lost() const override;

 private:
  explicit TPortalScreenSource(const std::string& tokenFile) : portal_(tokenFile) {}

  TScreenCastPortal portal_;
  TRootRect monitor_;  // the root window's part that the stream shows
  std::unique_ptr<TPipeWireStream> stream_;
};

}  // namespace quillon
