#pragma once

#include <memory>
#include <string>
#include <vector>

#include "test_daemon.h"

namespace quillon::testing {

// A private session bus with pipewire and wireplumber daemons and the test's own ScreenCast
// portal, which plays the test pictures at width x height, all in a runtime folder of their
// own. Any local user may use the bus. Everything ends with the object.
class TFakePortalSession {
 public:
  TFakePortalSession(int width, int height);
  ~TFakePortalSession();

  // Empty when everything runs; else why not, with the daemons' output.
  const std::string& Problem() const { return problem_; }
  const std::string& Folder() const { return folder_; }
  std::string BusAddress() const { return "unix:path=" + folder_ + "/bus"; }
  // The restore token the portal's last SelectSources brought.
  std::string ReceivedRestoreToken() const;

 private:
  void Fail(const std::string& why);

  std::string folder_;
  std::string problem_;
  std::vector<std::unique_ptr<TTestDaemon>> daemons_;  // ended last to first
};

}  // namespace quillon::testing
