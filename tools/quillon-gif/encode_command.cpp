// quillon-gif encode: images in, one GIF out, through the recorder exactly as a recording goes.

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
#include "raw_frames.h"
#include "recording/recorder.h"
#include "shared/shared_values.h"

namespace quillon::cli {

namespace {

namespace fs = std::filesystem;

struct EncodeOptions {
  int32_t timerMs = 150;
  bool crop = true, merge = true, cleanup = true, colorMap = true;
  std::string output;
  std::vector<std::string> inputs;
  std::optional<RawSize> raw;  // frames from standard input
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

// The image as a 32-bit blue, green, red, unused raster, the form the screen capture gives.
TBitmap LoadImage(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  QImage image = reader.read();
  if (image.isNull())
    throw std::runtime_error("cannot read image '" + path +
                             "': " + reader.errorString().toStdString());
  image = image.convertToFormat(QImage::Format_RGB32);
  TBitmap bitmap(image.width(), image.height(), TPixelFormat::Pf32);
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uint8_t* out = bitmap.Row(y);
    for (int x = 0; x < image.width(); ++x) {
      out[4 * x] = uint8_t(qBlue(in[x]));
      out[4 * x + 1] = uint8_t(qGreen(in[x]));
      out[4 * x + 2] = uint8_t(qRed(in[x]));
      out[4 * x + 3] = 0;
    }
  }
  return bitmap;
}

void ParseOptimize(const std::string& list, EncodeOptions& options) {
  options.crop = options.merge = options.cleanup = options.colorMap = false;
  if (list == "none") return;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = std::min(list.find(',', start), list.size());
    const std::string item = list.substr(start, comma - start);
    if (item == "crop")
      options.crop = true;
    else if (item == "merge")
      options.merge = true;
    else if (item == "cleanup")
      options.cleanup = true;
    else if (item == "colormap")
      options.colorMap = true;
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

EncodeOptions ParseArguments(const Arguments& args) {
  EncodeOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--timer" || arg == "--optimize" || arg == "-o" || arg == "--raw") {
      if (!hasValue) throw std::runtime_error(arg + " needs a value");
      const std::string& value = args[++i];
      if (arg == "--timer")
        options.timerMs = ParseTimer(value);
      else if (arg == "--optimize")
        ParseOptimize(value, options);
      else if (arg == "--raw")
        options.raw = ParseRawSize(value);
      else
        options.output = value;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw std::runtime_error("unknown option '" + arg + "'");
    } else {
      options.inputs.push_back(arg);
    }
  }
  if (options.output.empty()) throw std::runtime_error("no output file (-o OUT.gif)");
  if (options.raw && options.inputs != std::vector<std::string>{"-"})
    throw std::runtime_error("--raw reads standard input: give '-' as the only input");
  if (!options.raw && options.inputs == std::vector<std::string>{"-"})
    throw std::runtime_error("'-' reads raw frames: give their size with --raw WxH");
  if (options.inputs.empty()) throw std::runtime_error("no input images");
  return options;
}

void SetRecordingSettings(const EncodeOptions& options) {
  SharedValue("Timer").Set(options.timerMs);
  SharedValue("Crop").Set(options.crop ? 1 : 0);
  SharedValue("Merge").Set(options.merge ? 1 : 0);
  SharedValue("Cleanup").Set(options.cleanup ? 1 : 0);
  SharedValue("ColorMap").Set(options.colorMap ? 1 : 0);
  SharedValue("fie_gif").Set(options.output);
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

}  // namespace

int EncodeCommand(const Arguments& args) {
  const auto started = std::chrono::steady_clock::now();
  ProgressBar bar;
  try {
    const EncodeOptions options = ParseArguments(args);
    const fs::path folder = fs::absolute(options.output).parent_path();
    std::error_code error;
    if (!fs::is_directory(folder, error))
      return Fail("cannot write '" + options.output + "': no folder '" + folder.string() + "'");
    const std::vector<std::string> files =
        options.raw ? std::vector<std::string>{} : ExpandInputs(options.inputs);
    SetRecordingSettings(options);

    TRecorder recorder;
    recorder.OnProgress = [&](int percent) { bar.Show("saving", percent); };
    // The frames wait in an unnamed spool beside the output; reading never outruns the store.
    recorder.SpoolFolder = folder.string();
    recorder.AnonymousSpool = true;
    recorder.DropFramesWhenBehind = false;
    recorder.OnMustStop = [](const std::string& reason) { throw std::runtime_error(reason); };
    if (options.raw) {
      RawFrameReader reader(STDIN_FILENO, *options.raw);
      TBitmap frame;
      while (reader.Next(frame)) recorder.AddCapturedFrame(frame);
      if (recorder.FrameTotal() == 0) return Fail("no frames on standard input");
    }
    int width = 0, height = 0;
    for (size_t i = 0; i < files.size(); ++i) {
      const TBitmap frame = LoadImage(files[i]);
      if (i == 0) {
        width = frame.Width();
        height = frame.Height();
      } else if (frame.Width() != width || frame.Height() != height) {
        bar.Clear();
        return Fail("image '" + files[i] + "' is " + std::to_string(frame.Width()) + "x" +
                    std::to_string(frame.Height()) + ", the first image is " +
                    std::to_string(width) + "x" + std::to_string(height));
      }
      recorder.AddCapturedFrame(frame);
      bar.Show("reading", int((i + 1) * 100 / files.size()));
    }
    const TRecordingResult result = recorder.Finish();
    bar.Clear();
    if (result.Outcome != TRecordingOutcome::Saved)
      return Fail(result.Reason.find(options.output) != std::string::npos
                      ? result.Reason
                      : "cannot write '" + options.output + "': " + result.Reason);

    const auto bytes = fs::file_size(options.output, error);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s: %d frames, %llu bytes, %.2f s\n", options.output.c_str(), result.FrameCount,
                static_cast<unsigned long long>(error ? 0 : bytes), seconds);
    return 0;
  } catch (const std::exception& error) {
    bar.Clear();
    return Fail(error.what());
  }
}

}  // namespace quillon::cli
