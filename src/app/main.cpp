#include <QApplication>
#include <QMessageBox>
#include <cstdlib>
#include <cstring>

#include "app/main_window.h"
#include "app/recovery_prompt.h"
#include "app/toolbar_panel.h"

namespace {

bool InWaylandSession() {
  const char* session = std::getenv("XDG_SESSION_TYPE");
  return (session && std::strcmp(session, "wayland") == 0) || std::getenv("WAYLAND_DISPLAY");
}

}  // namespace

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
  // Screen copies need X11: under Wayland the program runs on XWayland.
  const bool wayland = InWaylandSession();
  if (wayland && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");

  QApplication app(argc, argv);
  quillon::TMainWindow window;
  app.setWindowIcon(window.windowIcon());  // the Gifs list and the settings window use it too
  window.Startup();
  window.Toolbar().StartupSettings();
  quillon::OfferLeftOverRecordings(&window);
  if (wayland)
    QMessageBox::information(&window, QStringLiteral("Quillon v1.0"),
                             QStringLiteral("This is a Wayland session: Quillon can record only "
                                            "the windows of X11 programs (XWayland) here."));
  return app.exec();
}
