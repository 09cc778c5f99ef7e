/*
 * Asks the user about each recording a crash left behind by handing the controller two callbacks.
 * One shows a Yes/No question with the frame count and start time and returns whether to save. The
 * other shows a warning with whatever text the controller passes.
 */
#include "app/recovery_prompt.h"

#include <QDateTime>
#include <QMessageBox>

#include "session/toolbar_controller.h"

namespace quillon {

void OfferLeftOverRecordings(QWidget* parent, TToolbarController& controller) {
  auto tell = [parent](const std::string& text) {
    QMessageBox::warning(parent, QStringLiteral("Quillon v1.0"), QString::fromStdString(text));
  };
  controller.SaveLeftOverRecordings(
      [parent](const TLeftOverRecording& found) {
        // StartTime is taken as seconds since the epoch and shown in local time, to the minute.
        const QString started = QDateTime::fromSecsSinceEpoch(found.StartTime)
                                    .toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        QMessageBox ask(QMessageBox::Question, QStringLiteral("Unsaved recording"),
                        QStringLiteral("A recording of %1 frames, started %2, was not saved.\n\n"
                                       "Save it into the Gifs folder now? No deletes it.")
                            .arg(found.FrameCount)
                            .arg(started),
                        QMessageBox::Yes | QMessageBox::No, parent);
        ask.setDefaultButton(QMessageBox::Yes);
        // Escape or closing the box must not delete a recording: only No does.
        ask.setEscapeButton(QMessageBox::Yes);
        return ask.exec() == QMessageBox::Yes;
      },
      tell);
}

}  // namespace quillon
