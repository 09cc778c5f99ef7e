#pragma once

#include <memory>
#include <string>

#include "platform/pipewire_stream.h"
#include "platform/screen_source.h"
#include "platform/screencast_portal.h"

namespace quillon {

// One monitor through the screen-cast portal and its PipeWire stream. X11 root coordinates are
// the compositor's logical layout, where the portal places the monitor; a stream of another
// size than the monitor's logical one (a scale factor other than 1) is sampled to it.
class TPortalScreenSource : public TScreenSource {
 public:
  // Null with `problem` set when the portal or its stream does not work.
  static std::unique_ptr<TPortalScreenSource> Open(const std::string& tokenFile,
                                                   std::string& problem);
  TScreenPixels CopyArea(int x, int y, int w, int h) override;
  std::string Lost() const override;

 private:
  explicit TPortalScreenSource(const std::string& tokenFile) : portal_(tokenFile) {}

  TScreenCastPortal portal_;
  TScreenCast cast_;
  std::unique_ptr<TPipeWireStream> stream_;
};

}  // namespace quillon
