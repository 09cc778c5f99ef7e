// quillon-gif encode: images (or raw frames from a pipe) in, one GIF out, through the save a
// recording goes through. Images are read (and, with the default reduction, mapped to the halftone
// palette) on a few threads; raw frames wait compressed in the recorder's store, as a recording's
// do. Any other reduction keeps full colour until the save reduces it.

#include <unistd.h>

#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "gif/frame_list.h"
#include "gif/gif_exception.h"
#include "gif/ordered_jobs.h"
#include "gif/recording_save.h"
#include "gif/reduced_frame_source.h"
#include "gif/size_budget.h"
#include "output_options.h"
#include "raw_frames.h"
#include "recording/recorder.h"
#include "shared/frame_delay.h"
#include "shared/halftone_palette.h"

namespace quillon::cli {

namespace {

namespace fs = std::filesystem;

struct EncodeOptions {
  int32_t TimerMs = kDefaultTimerMs;
  TReductionMode Reduction = TReductionMode::Windows256;
  bool Crop = true, Merge = true, Cleanup = true, ColorMap = true;
  std::string Output;
  // An output there at the start is replaced; one that appears while the GIF is written is kept,
  // and the encode fails.
  TPublish Publish = TPublish::NoReplace;
  std::vector<std::string> Inputs;
  std::optional<RawSize> Raw;  // frames from standard input
  TOutputSteps Steps;          // what makes the file smaller
};

bool IsImageFile(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension == ".png" || extension == ".bmp" || extension == ".jpg" ||
         extension == ".jpeg" || extension == ".ppm";
}

// Throws std::runtime_error with the message for the user.
std::vector<std::string> ExpandInputs(const std::vector<std::string>& inputs) {
  std::vector<std::string> files;
  for (const std::string& input : inputs) {
    std::error_code error;
    if (fs::is_directory(input, error)) {
      std::vector<std::string> folder;
      for (const auto& entry : fs::directory_iterator(input, error))
        if (entry.is_regular_file(error) && IsImageFile(entry.path()))
          folder.push_back(entry.path().string());
      if (error) throw std::runtime_error("cannot list folder '" + input + "'");
      if (folder.empty()) throw std::runtime_error("no image files in folder '" + input + "'");
      std::sort(folder.begin(), folder.end());
      files.insert(files.end(), folder.begin(), folder.end());
    } else if (!fs::exists(input, error)) {
      throw std::runtime_error("no such image '" + input + "'");
    } else {
      files.push_back(input);
    }
  }
  return files;
}

struct TLoadedImage {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;  // halftone indices, or 4 bytes a pixel with `fullColor`
};

// The image mapped to the halftone palette exactly as a screen capture is, or with `fullColor`
// as a full-colour capture holds it: blue, green, red and an unused byte in memory.
TLoadedImage LoadImage(const std::string& path, bool fullColor) {
  QImageReader reader(QString::fromStdString(path));
  QImage image = reader.read();
  if (image.isNull())
    throw std::runtime_error("cannot read image '" + path +
                             "': " + reader.errorString().toStdString());
  image = image.convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) throw std::bad_alloc();
  TLoadedImage loaded{image.width(), image.height(), {}};
  const size_t width = size_t(loaded.Width);
  if (fullColor) {
    loaded.Pixels.reserve(width * 4 * size_t(loaded.Height));
    for (int y = 0; y < loaded.Height; ++y)
      loaded.Pixels.insert(loaded.Pixels.end(), image.constScanLine(y),
                           image.constScanLine(y) + width * 4);
    return loaded;
  }
  loaded.Pixels.resize(width * size_t(loaded.Height));
  for (int y = 0; y < loaded.Height; ++y)
    MapRowToHalftone(image.constScanLine(y), loaded.Pixels.data() + size_t(y) * width, width);
  return loaded;
}

void ParseOptimize(const std::string& list, EncodeOptions& options) {
  options.Crop = options.Merge = options.Cleanup = options.ColorMap = false;
  if (list == "none") return;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = std::min(list.find(',', start), list.size());
    const std::string item = list.substr(start, comma - start);
    if (item == "crop")
      options.Crop = true;
    else if (item == "merge")
      options.Merge = true;
    else if (item == "cleanup")
      options.Cleanup = true;
    else if (item == "colormap")
      options.ColorMap = true;
    else
      throw std::runtime_error("unknown optimisation '" + item +
                               "' (use crop, merge, cleanup, colormap or none)");
    start = comma + 1;
  }
}

int32_t ParseTimer(const std::string& text) {
  size_t used = 0;
  long value = -1;
  try {
    value = std::stol(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || value < 0 || value > 65535)
    throw std::runtime_error("--timer wants milliseconds from 0 to 65535, not '" + text + "'");
  return int32_t(value);
}

// A mode's number (0-8) or its name in lower case.
TReductionMode ParseReduction(const std::string& text) {
  static const char* const names[] = {"none",        "windows20",  "windows256",
                                      "windowsgray", "monochrome", "grayscale",
                                      "netscape",    "quantize",   "quantizewindows"};
  for (int mode = 0; mode < 9; ++mode)
    if (text == names[mode] || text == std::to_string(mode)) return TReductionMode(mode);
  throw std::runtime_error(
      "--reduction wants 0-8 or none, windows20, windows256, windowsgray, "
      "monochrome, grayscale, netscape, quantize, quantizewindows, not '" +
      text + "'");
}

// Throws std::runtime_error for a wrong command line, with the message for the user.
EncodeOptions ParseArguments(const Arguments& args) {
  EncodeOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--timer" || arg == "--optimize" || arg == "-o" || arg == "--raw" ||
        arg == "--reduction" || IsOutputStep(arg)) {
      if (!hasValue) throw std::runtime_error(arg + " needs a value");
      const std::string& value = args[++i];
      if (ParseOutputStep(arg, value, options.Steps))
        continue;
      else if (arg == "--timer")
        options.TimerMs = ParseTimer(value);
      else if (arg == "--optimize")
        ParseOptimize(value, options);
      else if (arg == "--raw")
        options.Raw = ParseRawSize(value);
      else if (arg == "--reduction")
        options.Reduction = ParseReduction(value);
      else
        options.Output = value;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw std::runtime_error("unknown option '" + arg + "'");
    } else {
      options.Inputs.push_back(arg);
    }
  }
  if (options.Output.empty()) throw std::runtime_error("no output file (-o OUT.gif)");
  std::error_code error;
  if (fs::symlink_status(options.Output, error).type() != fs::file_type::not_found)
    options.Publish = TPublish::Replace;
  if (options.Raw && options.Inputs != std::vector<std::string>{"-"})
    throw std::runtime_error("--raw reads standard input: give '-' as the only input");
  if (!options.Raw && options.Inputs == std::vector<std::string>{"-"})
    throw std::runtime_error("'-' reads raw frames: give their size with --raw WxH");
  if (options.Inputs.empty()) throw std::runtime_error("no input images");
  return options;
}

TOptimizationFlags Flags(const EncodeOptions& options) {
  return TOptimizationFlags((options.Crop ? ooCrop : 0) | (options.Merge ? ooMerge : 0) |
                            (options.Cleanup ? ooCleanup : 0) |
                            (options.ColorMap ? ooColorMap : 0));
}

// A bar on standard error, redrawn in place; only when standard error is a terminal.
class ProgressBar {
 public:
  ProgressBar() : enabled_(isatty(STDERR_FILENO) == 1) {}
  void Show(const char* label, int percent) {
    if (!enabled_) return;
    constexpr int width = 40;
    const int filled = percent * width / 100;
    std::fprintf(stderr, "\r%-9s [%s%s] %3d%%", label, std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(width - filled), ' ').c_str(), percent);
    std::fflush(stderr);
  }
  void Clear() {
    if (enabled_) std::fprintf(stderr, "\r%60s\r", "");
  }

 private:
  bool enabled_;
};

// What the user reads when the save fails: the reason, with the output's name when it lacks it.
std::string WriteFailure(const std::string& reason, const std::string& output) {
  return reason.find(output) != std::string::npos ? reason
                                                  : "cannot write '" + output + "': " + reason;
}

// Images read ahead on the job threads, taken in order into memory, then saved. Returns the
// number of frames.
size_t SaveImages(const EncodeOptions& options, ProgressBar& bar, std::string& summary) {
  const std::vector<std::string> files = ExpandInputs(options.Inputs);
  const bool fullColor = options.Reduction != TReductionMode::Windows256;
  const int threads = DefaultJobThreads();
  TOrderedJobs<TLoadedImage> reads(threads);
  std::unique_ptr<TFrameList> frames;
  const auto takeOldest = [&] {
    TLoadedImage image = reads.TakeOldest();
    const size_t index = frames ? frames->FrameCount() : 0;
    if (!frames) {
      frames = std::make_unique<TFrameList>(image.Width, image.Height, fullColor ? 4 : 1);
    } else if (image.Width != frames->Width() || image.Height != frames->Height()) {
      throw std::runtime_error("image '" + files[index] + "' is " + std::to_string(image.Width) +
                               "x" + std::to_string(image.Height) + ", the first image is " +
                               std::to_string(frames->Width()) + "x" +
                               std::to_string(frames->Height()));
    }
    // The delay a recording with this timer gives its frames.
    frames->Add(std::move(image.Pixels), TimerDelayCs(options.TimerMs));
    bar.Show("reading", int((index + 1) * 100 / files.size()));
  };
  for (const std::string& file : files) {
    reads.Add([file, fullColor] { return LoadImage(file, fullColor); });
    while (reads.Pending() > 2 * size_t(threads)) takeOldest();
  }
  while (reads.Pending() > 0) takeOldest();

  TSaveOptions save;
  save.Flags = Flags(options);
  save.Progress = [&](int percent) { bar.Show("saving", percent); };
  TOutputResult result;
  try {
    result = SaveOutput(*frames, options.Reduction, options.Steps, save, options.Output,
                        options.Publish, false);
  } catch (const GIFException& failure) {
    throw std::runtime_error(WriteFailure(failure.what(), options.Output));
  }
  summary = result.Summary;
  if (result.OverBudget) throw std::runtime_error("nothing written: " + result.Summary);
  return files.size();
}

// Raw frames from standard input, of unknown number: they wait compressed in the recorder's
// store, in an unnamed spool beside the output, and are saved as a recording is. Returns the
// number of frames.
size_t SaveRawFrames(const EncodeOptions& options, const fs::path& folder, ProgressBar& bar,
                     std::string& summary) {
  TRecorder recorder;
  recorder.Options.TimerMs = options.TimerMs;
  recorder.Options.Flags = Flags(options);
  recorder.Options.OutputPath = options.Output;
  recorder.Options.Reduction = options.Reduction;
  recorder.Options.Publish = options.Publish;
  recorder.Options.Output = options.Steps;
  recorder.OnProgress = [&](int percent) { bar.Show("saving", percent); };
  recorder.SpoolFolder = folder.string();
  recorder.AnonymousSpool = true;
  recorder.DropFramesWhenBehind = false;  // reading never outruns the store
  recorder.OnMustStop = [](const std::string& reason) { throw std::runtime_error(reason); };
  RawFrameReader reader(STDIN_FILENO, *options.Raw, recorder.WantsFullColor());
  TBitmap frame;
  while (reader.Next(frame)) recorder.AddCapturedFrame(frame);
  if (recorder.FrameTotal() == 0) throw std::runtime_error("no frames on standard input");
  const TRecordingResult result = recorder.Finish();
  if (result.Outcome != TRecordingOutcome::Saved)
    throw std::runtime_error(WriteFailure(result.Reason, options.Output));
  summary = result.Summary;
  // The recorder keeps a recording over its budget; the command still fails.
  if (result.OverBudget) throw std::runtime_error("written over the budget: " + result.Summary);
  return size_t(result.FrameCount);
}

}  // namespace

int EncodeCommand(const Arguments& args) {
  const auto started = std::chrono::steady_clock::now();
  EncodeOptions options;
  try {
    options = ParseArguments(args);
  } catch (const std::exception& error) {
    return UsageError(error.what());
  }
  ProgressBar bar;
  try {
    const fs::path folder = fs::absolute(options.Output).parent_path();
    std::error_code error;
    if (!fs::is_directory(folder, error))
      return Fail("cannot write '" + options.Output + "': no folder '" + folder.string() + "'");
    std::string summary;
    const size_t frames = options.Raw ? SaveRawFrames(options, folder, bar, summary)
                                      : SaveImages(options, bar, summary);
    bar.Clear();
    if (options.Steps != TOutputSteps{}) std::printf("%s\n", summary.c_str());

    const auto bytes = fs::file_size(options.Output, error);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s: %zu frames read, %llu bytes, %.2f s\n", options.Output.c_str(), frames,
                static_cast<unsigned long long>(error ? 0 : bytes), seconds);
    return 0;
  } catch (const std::bad_alloc&) {
    bar.Clear();
    return Fail(kNoMemoryText);
  } catch (const std::exception& error) {
    bar.Clear();
    return Fail(error.what());
  }
}

}  // namespace quillon::cli
