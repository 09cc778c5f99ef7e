#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace quillon::testing {

// A private session bus with pipewire and wireplumber daemons and a ScreenCast portal, all in a
// runtime folder of their own. Any local user may use the bus. Everything ends with the object.
class TPortalSession {
 public:
  // The test's own portal, playing the test pictures at width x height.
  static std::unique_ptr<TPortalSession> Fake(int width, int height);
  // The real xdg-desktop-portal with xdg-desktop-portal-wlr on the compositor at
  // `waylandDisplay`, sharing its output `output` without asking.
  static std::unique_ptr<TPortalSession> Wlr(const std::string& waylandDisplay,
                                             const std::string& output);
  ~TPortalSession();
  TPortalSession(const TPortalSession&) = delete;
  TPortalSession& operator=(const TPortalSession&) = delete;

  // Empty when everything runs; else why not, with the daemons' output.
  const std::string& Problem() const { return problem_; }
  const std::string& Folder() const { return folder_; }
  std::string BusAddress() const { return "unix:path=" + folder_ + "/bus"; }
  // Whether Quillon's portal source starts a screen cast here (tried by a program of its own);
  // else `why` says what went wrong.
  bool StartsScreenCast(std::string& why) const;
  // The restore token the fake portal's last SelectSources brought.
  std::string ReceivedRestoreToken() const;
  // Has the fake portal end the node it plays, as a desktop does when the user stops sharing;
  // it plays on a new one for later sessions.
  void EndSharing() const;

 private:
  TPortalSession();
  void Start(const std::vector<std::string>& argv,
             const std::vector<std::string>& extraEnvironment = {});
  void Fail(const std::string& why);

  std::string folder_;
  std::string problem_;
  std::vector<std::string> environment_;
  std::vector<std::unique_ptr<TChildProcess>> daemons_;  // ended last to first
};

}  // namespace quillon::testing
