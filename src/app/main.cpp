#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/recovery_prompt.h"
#include "app/session_root.h"
#include "platform/desktop_notice.h"
#include "platform/remote_control.h"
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

// Hands the command to the running program; its exit status. With none running, --start-stop
// starts the program in a process of its own, with the command line less that option.
int SendCommand(quillon::TRemoteCommand command, int argc, char** argv) {
  quillon::TSendResult result;
  {
    QCoreApplication app(argc, argv);
    result = quillon::SendRemoteCommand(command);
  }
  const std::string option(quillon::RemoteCommandOptionOf(command));
  if (result.Outcome == quillon::TSendOutcome::Sent) return 0;
  if (result.Outcome == quillon::TSendOutcome::Failed) {
    std::fprintf(stderr, "quillon: %s: the running Quillon cannot be reached: %s\n", option.c_str(),
                 result.Problem.toLocal8Bit().constData());
    return 1;
  }
  if (command != quillon::TRemoteCommand::StartStop) {
    std::fprintf(stderr, "quillon: %s: no Quillon is running\n", option.c_str());
    return 1;
  }
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i)
    if (argv[i] != option) rest.push_back(argv[i]);
  rest.push_back(nullptr);
  // By its own path, so that it keeps its name in the process list.
  std::error_code error;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
  execv(error ? "/proc/self/exe" : self.c_str(), rest.data());
  std::perror("quillon: cannot start");
  return 1;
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
  if (choice.Command) return SendCommand(*choice.Command, argc, argv);
  if (action == quillon::TStartAction::NoDisplay) {
    std::fputs("quillon: no X display (DISPLAY is not set)\n", stderr);
    // Started from a Wayland desktop's menu, nobody reads standard error.
    if (quillon::InWaylandSession()) {
      QCoreApplication app(argc, argv);
      quillon::ShowDesktopNotice(
          QStringLiteral("Quillon cannot start"),
          QStringLiteral("Quillon needs XWayland, which this desktop does not run now. Turn it on "
                         "(sway: xwayland enable) and start Quillon again."));
    }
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
