#include "app/command_line.h"

namespace quillon {

namespace {

// Qt reads "-name value" and "--name value" alike.
std::string QtOption(const std::vector<std::string>& args, const std::string& name,
                     const std::string& fallback) {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "-" + name || args[i] == "--" + name) return args[i + 1];
  return fallback;
}

}  // namespace

TStartAction ChooseStartAction(const std::vector<std::string>& args, const std::string& display,
                               const std::string& platform) {
  const std::string first = args.empty() ? std::string() : args.front();
  if (first == "--help" || first == "-h") return TStartAction::PrintHelp;
  if (first == "--version") return TStartAction::PrintVersion;
  // Without a chosen platform the program runs on xcb, under Wayland too (on XWayland).
  const std::string chosen = QtOption(args, "platform", platform);
  const bool onX = chosen.empty() || chosen.starts_with("xcb");
  if (onX && QtOption(args, "display", display).empty()) return TStartAction::NoDisplay;
  return first == "/ih" ? TStartAction::ShowInfoBox : TStartAction::Run;
}

const char* HelpText() {
  return "usage: quillon [/ih | --help | --version]\n"
         "\n"
         "Records an area of the screen into an animated GIF. Drag and size the viewfinder over\n"
         "what to record and press the round Record button; the GIF lands in Gifs/ in the\n"
         "program folder and the same window plays it.\n"
         "\n"
         "  /ih          show the information box and quit\n"
         "  -h, --help   show this text and quit\n"
         "  --version    print the version and quit\n"
         "\n"
         "Qt's own options, such as -display NAME, are passed on. See quillon(1).\n";
}

}  // namespace quillon
