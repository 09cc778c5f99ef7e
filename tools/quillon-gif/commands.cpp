/*
 * Holds the table of subcommands, each with the name matched on the command line, the usage text
 * and the function run with the remaining arguments. It also holds the two error exits the
 * commands share. The command functions are declared here and defined in their own sources.
 * Commands builds the table once, on its first call, and returns the same vector after that.
 */
#include "commands.h"

#include <cstdio>

namespace quillon::cli {

// Declared so that the table can point at them; each returns the process exit status.
int InfoCommand(const Arguments& args);
int DecodeCommand(const Arguments& args);
int EncodeCommand(const Arguments& args);
int EditCommand(const Arguments& args);
int ConvertCommand(const Arguments& args);

const std::vector<Command>& Commands() {
  // Several usage strings run over more than one line, using embedded newlines and their own
  // leading spaces for the continuation lines.
  static const std::vector<Command> commands = {
      {"info", "info [--json] FILE                    what the player reads from a GIF",
       InfoCommand},
      {"decode",
       "decode [--fill '#RRGGBB'] FILE OUTDIR  every frame as the player composes it, as PNG",
       DecodeCommand},
      {"encode",
       "encode [--timer MS] [--optimize LIST] [--reduction MODE] -o OUT.gif IMAGE...\n"
       "        images (PNG, BMP, JPEG, PPM; a folder stands for its images in name order)\n"
       "        as the frames of one recording, saved exactly as the recorder saves it;\n"
       "        --timer: capture period in ms (default 150); --optimize: comma list of crop,\n"
       "        merge, cleanup, colormap, or none (default: all four); --reduction: colour\n"
       "        reduction 0-8 or its name (none, windows20, windows256, windowsgray,\n"
       "        monochrome, grayscale, netscape, quantize, quantizewindows; default 2)\n"
       "  encode --raw WxH [--timer MS] [--optimize LIST] [--reduction MODE] -o OUT.gif -\n"
       "        raw RGB24 frames of W x H from standard input until its end, as one recording\n"
       "        Either form also takes: --fps N (at most N frames a second, the time kept),\n"
       "        --scale F or --width W (a smaller picture, area-averaged), --lossy N (pixels may\n"
       "        move up to colour distance N for a smaller file), --max-size SIZE (as 10M or\n"
       "        500K: the steps are chosen to fit it; the command fails when none can)",
       EncodeCommand},
      {"edit",
       "edit [--from F] [--to F] [--cut F-F] [--cut-still] [--speed X] [--keep-every N]\n"
       "        [--crop X,Y,W,H] -o OUT.gif IN.gif\n"
       "        the GIF's frames from --from to --to (a frame number from 0, or a time such as\n"
       "        1.5s or 250ms), without the stretch --cut, without still ends, played X times\n"
       "        as fast, every N-th frame kept, cut to a rectangle; in that order, exactly in\n"
       "        its own colours, as a new file (never over IN.gif); it also takes encode's\n"
       "        --fps, --scale, --width, --lossy and --max-size",
       EditCommand},
      {"convert",
       "convert [--quality Q] IN.gif -o OUT.{webp,png,mp4,webm}\n"
       "        the GIF's frames as the player shows them, with their times, as an animated\n"
       "        WebP (lossless, or lossy at quality Q, 0-100), APNG, MP4 (H.264) or WebM (VP9)",
       ConvertCommand},
  };
  return commands;
}

int Fail(const std::string& message) {
  // The tool's name prefixes each message, and errors go to standard error so they stay apart from
  // a command's results on standard output.
  std::fprintf(stderr, "quillon-gif: %s\n", message.c_str());
  return 1;
}

int UsageError(const std::string& message) {
  // Reuses Fail for the printing but returns 2 instead of its 1, so callers can tell a wrong
  // command line from a failed job.
  Fail(message);
  return 2;
}

}  // namespace quillon::cli
