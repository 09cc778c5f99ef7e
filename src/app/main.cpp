#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/recovery_prompt.h"
#include "app/session_root.h"
#include "platform/screen_source.h"
#include "platform/wayland_window.h"

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Qt ends the program with abort(), dumping core, when its platform plugin cannot start, as when
// the X display does not answer. While the application is being built that ends with one line
// and status 1 instead; Qt's own messages before it still say why.
QtMessageHandler qtMessageHandler = nullptr;

void EndStartOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) return qtMessageHandler(type, context, message);
  std::fprintf(stderr, "quillon: cannot open the X display \"%s\"\n",
               Environment("DISPLAY").c_str());
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const quillon::TStartChoice choice =
      quillon::ChooseStartAction(std::vector<std::string>(argv + 1, argv + argc),
                                 Environment("DISPLAY"), Environment("QT_QPA_PLATFORM"));
  const quillon::TStartAction action = choice.Action;
  if (action == quillon::TStartAction::UsageError) {
    std::fprintf(stderr, "quillon: %s\n%s", choice.Problem.c_str(), quillon::HelpText());
    return 2;
  }
  if (action == quillon::TStartAction::PrintHelp) {
    std::fputs(quillon::HelpText(), stdout);
    return 0;
  }
  if (action == quillon::TStartAction::PrintVersion) {
    std::printf("quillon %s\n", QUILLON_VERSION);
    return 0;
  }
  if (action == quillon::TStartAction::NoDisplay) {
    std::fputs("quillon: no X display (DISPLAY is not set)\n", stderr);
    return 1;
  }
  qtMessageHandler = qInstallMessageHandler(EndStartOnFatal);
  if (action == quillon::TStartAction::ShowInfoBox) {
    QApplication app(argc, argv);
    QMessageBox box(
        QMessageBox::Information, QStringLiteral("Quillon Info"),
        QStringLiteral("Quillon v1.0: records an area of the screen into an animated GIF."),
        QMessageBox::Ok);
    box.exec();
    return 0;
  }
  // The windows need X11 root coordinates: under Wayland the program runs on XWayland.
  if (quillon::InWaylandSession() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "xcb");

  QApplication app(argc, argv);
  qInstallMessageHandler(qtMessageHandler);
  quillon::TSessionRoot session;
  quillon::TMainWindow& window = session.Window();
  quillon::PrepareForWayland(window);
  // Before the window shows: on a Wayland session the screen-cast portal may ask the user, and
  // nothing may record meanwhile.
  const std::string screenProblem = session.OpenScreen();
  app.setWindowIcon(window.windowIcon());  // the Gifs list and the settings window use it too
  session.Start();
  // From the event loop, so that closing the window during a save ends the program.
  QTimer::singleShot(0, &window, [&session] {
    quillon::OfferLeftOverRecordings(&session.Window(), session.Controller());
  });
  if (!screenProblem.empty())
    QMessageBox::information(&window, QStringLiteral("Quillon v1.0"),
                             QString::fromStdString(screenProblem));
  return app.exec();
}
