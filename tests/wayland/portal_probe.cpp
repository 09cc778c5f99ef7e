// Tries whether Quillon's portal source can start a screen cast on this session bus: exits 0
// when it can, else prints why and exits 1. Usage: portal_probe TOKEN_FILE.
#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "platform/portal_screen_source.h"
#include "platform/x11_monitors.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: portal_probe TOKEN_FILE\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  std::string problem;
  if (quillon::TPortalScreenSource::Open(argv[1], quillon::X11Monitors(), problem)) return 0;
  std::printf("%s\n", problem.c_str());
  return 1;
}
