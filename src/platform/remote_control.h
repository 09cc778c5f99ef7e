#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "platform/remote_command.h"

namespace quillon {

// Commands a running Quillon takes on the session bus. On Wayland an X11 key grab sees only the
// keys typed into X11 windows, so a desktop's own keyboard settings run `quillon --start-stop`
// instead, which hands the command to the running program through this.
class TRemoteControl : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "io.github.quillon.quillon.Control")

 public:
  // Answers on the session bus when there is one. Of several running programs the first
  // answers; a later one waits its turn and answers once the first has ended.
  explicit TRemoteControl(std::function<void(TRemoteCommand)> onCommand);
  ~TRemoteControl() override;

 public slots:
  Q_SCRIPTABLE void StartStop();
  Q_SCRIPTABLE void PauseResume();
  Q_SCRIPTABLE void Discard();

 private:
  std::function<void(TRemoteCommand)> onCommand_;
  bool registered_ = false;
};

enum class TSendOutcome { Sent, NotRunning, Failed };
struct TSendResult {
  TSendOutcome Outcome = TSendOutcome::Failed;
  QString Problem;  // why it failed
};

// Hands `command` to the running program that answers on the session bus.
TSendResult SendRemoteCommand(TRemoteCommand command);

}  // namespace quillon
