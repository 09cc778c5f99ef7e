#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/main_window.h"
#include "app/toolbar_panel.h"

namespace {

bool InWaylandSession() {
  const char* session = std::getenv("XDG_SESSION_TYPE");
  return (session && std::strcmp(session, "wayland") == 0) || std::getenv("WAYLAND_DISPLAY");
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
  const quillon::TStartAction action =
      quillon::ChooseStartAction(std::vector<std::string>(argv + 1, argv + argc),
                                 Environment("DISPLAY"), Environment("QT_QPA_PLATFORM"));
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
  if (action == quillon::TStartAction::ShowInfoBox) {
    QApplication app(argc, argv);
    QMessageBox box(
        QMessageBox::Information, QStringLiteral("Quillon Info"),
        QStringLiteral("Quillon v1.0: records an area of the screen into an animated GIF."),
        QMessageBox::Ok);
    box.exec();
    return 0;
  }
  // Screen copies need X11: under Wayland the program runs on XWayland.
  const bool wayland = InWaylandSession();
  if (wayland && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");

  QApplication app(argc, argv);
  quillon::TMainWindow window;
  app.setWindowIcon(window.windowIcon());  // the Gifs list and the settings window use it too
  window.Startup();
  window.Toolbar().StartupSettings();
  if (wayland)
    QMessageBox::information(&window, QStringLiteral("Quillon v1.0"),
                             QStringLiteral("This is a Wayland session: Quillon can record only "
                                            "the windows of X11 programs (XWayland) here."));
  return app.exec();
}
