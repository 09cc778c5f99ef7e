#include <QApplication>
#include <QMessageBox>
#include <cstring>

#include "app/main_window.h"
#include "app/toolbar_panel.h"
#include "platform/screen_source.h"
#include "platform/wayland_window.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "/ih") == 0) {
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
  quillon::TMainWindow window;
  quillon::PrepareForWayland(window);
  // Before the window shows: on a Wayland session the screen-cast portal may ask the user, and
  // nothing may record meanwhile.
  const std::string screenProblem = window.Toolbar().Grabber().OpenScreen();
  app.setWindowIcon(window.windowIcon());  // the Gifs list and the settings window use it too
  window.Startup();
  window.Toolbar().StartupSettings();
  if (!screenProblem.empty())
    QMessageBox::information(&window, QStringLiteral("Quillon v1.0"),
                             QString::fromStdString(screenProblem));
  return app.exec();
}
