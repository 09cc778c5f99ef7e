/*
 * Chooses between a portal session opened for each recording and a source opened once. Open only
 * decides. Acquire opens the portal when a recording starts and Release closes it again. A portal
 * that cannot share switches the object for good to the other sources of OpenScreenSource.
 */
#include "platform/screen_access.h"

#include <unistd.h>

#include "platform/portal_screen_source.h"
#include "platform/screencast_portal.h"
#include "platform/x11_monitors.h"

namespace quillon {

TScreenAccess::TScreenAccess(std::string tokenFile) : tokenFile_(std::move(tokenFile)) {}

TScreenAccess::~TScreenAccess() = default;

std::string TScreenAccess::Open() {
  if (InWaylandSession() && TScreenCastPortal::Offered()) {
    perRecording_ = true;
    return {};
  }
  TScreenSourceChoice choice = OpenScreenSource(tokenFile_);
  source_ = std::move(choice.Source);
  return choice.Message;
}

TScreenSource* TScreenAccess::Acquire(std::string& problem) {
  // A source that is already held, or one of the kind opened once, is returned as it is.
  if (!perRecording_ || source_) return source_.get();
  std::string portalProblem;
  TPortalRefusal refusal = TPortalRefusal::Unavailable;
  source_ = TPortalScreenSource::Open(tokenFile_, X11Monitors(), portalProblem, refusal);
  if (source_) return source_.get();
  // A cancelled dialog keeps the portal for the next recording, so the user is asked again then.
  if (refusal == TPortalRefusal::ByTheUser) {
    problem = "Quillon cannot see the screen: " + portalProblem + ".";
    return nullptr;
  }
  // The portal cannot share here (Debian's xdg-desktop-portal-wlr without a GPU, a stream without
  // pictures): the other sources from now on, and the user learns why.
  perRecording_ = false;
  TScreenSourceChoice choice = OpenScreenSource(tokenFile_, portalProblem);
  source_ = std::move(choice.Source);
  problem = choice.Message;
  return source_.get();
}

void TScreenAccess::Release() {
  if (perRecording_) source_.reset();
}

void TScreenAccess::ForgetMonitor() {
  ::unlink(tokenFile_.c_str());
}

}  // namespace quillon
