// quillon-gif edit: a GIF's frames chosen, retimed and cropped, saved as a new GIF exactly as the
// player's edit commands save them.

#include <cstdio>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

#include "commands.h"
#include "edit/edit_plan.h"
#include "edit/edit_text.h"
#include "output_options.h"

namespace quillon::cli {

namespace {

// What the command line asks for: the GIF to read, the file to write and the steps to apply.
struct TEditArguments {
  std::string Input, Output;
  TEditPlan Plan;
};

// Throws std::invalid_argument with the message for the user.
TEditArguments ParseEditArguments(const Arguments& args) {
  TEditArguments parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--cut-still") {
      parsed.Plan.CutStillEnds = true;
      continue;
    }
    // Each of these options takes the next argument as its value; IsOutputStep covers the size
    // options shared with encode.
    if (arg == "-o" || arg == "--from" || arg == "--to" || arg == "--cut" || arg == "--speed" ||
        arg == "--keep-every" || arg == "--crop" || IsOutputStep(arg)) {
      if (i + 1 >= args.size()) throw std::invalid_argument(arg + " needs a value");
      const std::string& value = args[++i];
      if (IsOutputStep(arg)) {
        try {
          // Errors from the shared output-step parser become invalid_argument, so EditCommand
          // reports them as usage errors with status 2.
          ParseOutputStep(arg, value, parsed.Plan.Output);
        } catch (const std::runtime_error& wrong) {
          throw std::invalid_argument(wrong.what());
        }
      } else if (arg == "-o") {
        // A repeated option overwrites its earlier value.
        parsed.Output = value;
      } else if (arg == "--from") {
        parsed.Plan.From = ParseFramePoint(value);
      } else if (arg == "--to") {
        parsed.Plan.To = ParseFramePoint(value);
      } else if (arg == "--cut") {
        const auto [from, to] = ParseFrameStretch(value);
        parsed.Plan.CutFrom = from;
        parsed.Plan.CutTo = to;
      } else if (arg == "--speed") {
        parsed.Plan.Speed = ParseSpeed(value);
      } else if (arg == "--keep-every") {
        parsed.Plan.KeepEvery = ParseKeepEvery(value);
      } else {
        parsed.Plan.Crop = ParseCrop(value);
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A single '-' is not caught here and is taken as a file name.
      throw std::invalid_argument("unknown option '" + arg + "'");
    } else if (!parsed.Input.empty()) {
      // A second file name fails with both names, so the user sees which one was extra.
      throw std::invalid_argument("one input GIF only ('" + parsed.Input + "', '" + arg + "')");
    } else {
      parsed.Input = arg;
    }
  }
  if (parsed.Input.empty()) throw std::invalid_argument("no input GIF");
  if (parsed.Output.empty()) throw std::invalid_argument("no output file (-o OUT.gif)");
  return parsed;
}

}  // namespace

int EditCommand(const Arguments& args) {
  TEditArguments parsed;
  try {
    parsed = ParseEditArguments(args);
  } catch (const std::invalid_argument& error) {
    return UsageError(error.what());
  }
  std::error_code error;
  // NoReplace when nothing is at the path, not even a dangling link, since symlink_status does not
  // follow links; Replace otherwise.
  const TPublish publish = std::filesystem::symlink_status(parsed.Output, error).type() ==
                                   std::filesystem::file_type::not_found
                               ? TPublish::NoReplace
                               : TPublish::Replace;
  TSaveOptions options;
  // All four optimisations, the same set encode uses by default.
  options.Flags = ooCrop | ooMerge | ooCleanup | ooColorMap;
  try {
    std::string summary;
    // An invalid_argument from SaveEditedGif is reported as a usage error (status 2), like one
    // from parsing.
    SaveEditedGif(parsed.Input, parsed.Plan, options, parsed.Output, publish, &summary);
    // The summary is printed only when SaveEditedGif filled it in.
    if (!summary.empty()) std::printf("%s\n", summary.c_str());
  } catch (const std::invalid_argument& wrong) {
    return UsageError(wrong.what());
  } catch (const std::bad_alloc&) {
    return Fail(kNoMemoryText);
  } catch (const std::exception& failure) {
    return Fail(failure.what());
  }
  return 0;
}

}  // namespace quillon::cli
