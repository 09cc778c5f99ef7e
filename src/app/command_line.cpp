/*
 * Decides what a start of the program does from its arguments, before Qt exists. ChooseStartAction
 * reads the arguments once and collects requests for help and version, at most one distinct remote
 * command, and the values of Qt's value options. Any unknown option ends at once with a usage
 * error. Afterwards help wins over version, and the platform and display, taken from the command
 * line before the environment, decide whether an X display is missing.
 */
#include "app/command_line.h"

#include <algorithm>
#include <map>

namespace quillon {

namespace {

// Qt's own options, which it reads from the same command line as "-name" or "--name".
constexpr const char* kQtValueOptions[] = {
    "display",       "name",   "platform",        "platformpluginpath",
    "platformtheme", "plugin", "session",         "geometry",
    "title",         "icon",   "qwindowgeometry", "qwindowtitle",
    "qwindowicon",   "style",  "stylesheet"};
constexpr const char* kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb",
                                          "testability"};
// The ones Qt also reads as "-name=value".
constexpr const char* kQtJoinedOptions[] = {"style", "stylesheet", "qmljsdebugger"};

// An exact, case-sensitive match of name against one of the tables above.
bool Among(const std::string& name, const auto& names) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

TStartChoice ChooseStartAction(const std::vector<std::string>& args, const std::string& display,
                               const std::string& platform) {
  bool help = false, version = false;
  std::optional<TRemoteCommand> command;
  std::map<std::string, std::string> qtValues;  // of the value options given
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
      continue;
    }
    if (arg == "--version") {
      version = true;
      continue;
    }
    if (const std::optional<TRemoteCommand> named = RemoteCommandOption(arg)) {
      // Repeating the same command is accepted. Two different ones, as in "--start-stop
      // --discard", are a usage error.
      if (command && command != named)
        return {TStartAction::UsageError, "one command for the running Quillon at a time", {}};
      command = named;
      continue;
    }
    if (!arg.starts_with('-')) continue;  // "/ih" and any other word
    // Both dash forms give the same name: "-display" and "--display" both become "display". A lone
    // "-" or "--" gives an empty name, which no table holds, so it ends as an unknown option.
    const std::string name = arg.substr(arg.starts_with("--") ? 2 : 1);
    if (Among(name, kQtFlagOptions)) continue;
    if (Among(name, kQtValueOptions)) {
      // The value is simply the next argument, so "-display --help" takes "--help" as the display
      // and never sees it as help. An option at the very end has nothing to take.
      if (i + 1 == args.size())
        return {TStartAction::UsageError, "option '" + arg + "' needs a value", {}};
      // A later repeat of the same option replaces the earlier value.
      qtValues[name] = args[++i];
      continue;
    }
    const size_t equals = name.find('=');
    // Only the joined form of the three options Qt reads that way passes, as "-style=fusion".
    // "-display=:1" matches no table and is an unknown option.
    if (equals != std::string::npos && Among(name.substr(0, equals), kQtJoinedOptions)) continue;
    return {TStartAction::UsageError, "unknown option '" + arg + "'", {}};
  }
  // Help and version are decided only after the whole line has been read. A usage error anywhere
  // therefore wins over them, even after "--help", and help wins over version.
  if (help) return {TStartAction::PrintHelp, {}, {}};
  if (version) return {TStartAction::PrintVersion, {}, {}};
  // Without a chosen platform the program runs on xcb, under Wayland too (on XWayland).
  auto qtValue = [&](const std::string& name, const std::string& fallback) {
    const auto given = qtValues.find(name);
    return given == qtValues.end() ? fallback : given->second;
  };
  // A -platform on the command line overrides QT_QPA_PLATFORM, and -display overrides DISPLAY.
  // With a platform such as "wayland", no display is looked for at all.
  const std::string chosen = qtValue("platform", platform);
  const bool onX = chosen.empty() || chosen.starts_with("xcb");
  // NoDisplay still carries the command, which per TStartChoice is tried on the running program
  // first.
  if (onX && qtValue("display", display).empty()) return {TStartAction::NoDisplay, {}, command};
  // "/ih" counts only as the first argument and only without a remote command. "x /ih" or "/ih
  // --discard" just run.
  const bool info = !command && !args.empty() && args.front() == "/ih";
  return {info ? TStartAction::ShowInfoBox : TStartAction::Run, {}, command};
}

const char* HelpText() {
  return "usage: quillon [/ih | --help | --version | --start-stop | --pause-resume | --discard]\n"
         "\n"
         "Records an area of the screen into an animated GIF. Drag and size the viewfinder over\n"
         "what to record and press the round Record button; the GIF lands in Gifs/ in the\n"
         "program folder and the same window plays it.\n"
         "\n"
         "  /ih          show the information box and quit\n"
         "  -h, --help   show this text and quit\n"
         "  --version    print the version and quit\n"
         "\n"
         "  --start-stop     start or stop the recording of the running Quillon (starts\n"
         "                   Quillon when none runs)\n"
         "  --pause-resume   pause or resume its recording\n"
         "  --discard        end its recording and save nothing\n"
         "Bind these to keys in the desktop's keyboard settings where the global shortcuts\n"
         "do not reach Quillon (Wayland: only keys typed into X11 windows do).\n"
         "\n"
         "Qt's own options, such as -display NAME, are passed on. See quillon(1).\n";
}

}  // namespace quillon
