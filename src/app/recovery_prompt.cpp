#include "app/recovery_prompt.h"

#include <QDateTime>
#include <QDir>
#include <QMessageBox>

#include "library/gif_folder.h"
#include "recording/spool_recovery.h"
#include "recording/viewfinder.h"
#include "shared/program_folder.h"

namespace quillon {

void OfferLeftOverRecordings(QWidget* parent, const TRecorderOptions& options) {
  auto saveIt = [&](const TLeftOverRecording& found) {
    const QString started =
        QDateTime::fromSecsSinceEpoch(found.StartTime).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    return QMessageBox::question(
               parent, QStringLiteral("Unsaved recording"),
               QStringLiteral("A recording of %1 frames, started %2, was not saved.\n\n"
                              "Save it into the Gifs folder now? No deletes it.")
                   .arg(found.FrameCount)
                   .arg(started),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
  };
  auto outputPath = [] {
    const QString folder = QString::fromStdString(GifsFolder());
    QDir().mkpath(folder);
    return OutputNameIn(folder, QDateTime::currentDateTime()).toStdString();
  };
  auto tell = [parent](const std::string& text) {
    QMessageBox::warning(parent, QStringLiteral("Quillon v1.0"), QString::fromStdString(text));
  };
  TRecorder recorder;
  recorder.Options = options;
  for (const TRecordingResult& result :
       RecoverLeftOverRecordings(ProgramFolder(), recorder, saveIt, outputPath, tell))
    if (result.Outcome == TRecordingOutcome::Failed)
      QMessageBox::warning(
          parent, QStringLiteral("Quillon v1.0"),
          QStringLiteral("The recording could not be saved to\n%1\n\n%2\n\nIt is offered again "
                         "at the next start.")
              .arg(QString::fromStdString(result.Path), QString::fromStdString(result.Reason)));
}

}  // namespace quillon
