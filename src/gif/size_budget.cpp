// The size budget: steps chosen on a sample of the frames, then one save in memory that is
// written only when it fits.

#include "gif/size_budget.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "gif/frame_list.h"
#include "gif/gif_image.h"

namespace quillon {

namespace {

// The sample: a few runs of consecutive frames spread over the recording, as the save meets
// them (a frame costs what changed since the one before), held in memory up to about this much.
constexpr size_t kSampleBytes = size_t(128) << 20;
constexpr size_t kRuns = 4;
constexpr size_t kLongestRun = 8;
// Estimates aim this far below the budget; the file itself decides.
constexpr double kAim = 0.92;
// Steps asked for are tried as they are when their estimate is below this share of the budget.
constexpr double kTryAsAsked = 1.15;

// The steps the budget may take, as levels of picture size (as asked, half, a quarter), each a
// ladder from the least loss of quality for the bytes saved to the most, whose files only get
// smaller. Measured on desktop recordings (PSNR of what shows at each moment against the bytes
// saved): fewer frames first, then lossy LZW at a small distance. Text read at the full size or
// half of it is worth more than smooth motion, so a smaller level is taken only when three
// frames a second at the size asked, or two at half, are too large; below a quarter text can no
// longer be read, so the last level ends in larger lossy distances (smooth areas move only a
// fifth of the distance, so the last step goes far). At the size asked, estimates of lossy LZW
// on whole frames would double the budget's time, so that level takes none unless it is the
// only one. A scale that is not a whole fraction blends text into many new colours and makes
// the file larger, so none is tried.
std::vector<std::vector<TOutputSteps>> Levels(const TOutputSteps& asked, double recordedFps) {
  std::vector<double> scales{asked.Scale};
  for (const double scale : {0.5, 0.25})
    if (scale < asked.Scale) scales.push_back(scale);
  std::vector<std::vector<TOutputSteps>> levels;
  for (const double scale : scales) {
    TOutputSteps steps = asked;
    steps.Scale = scale;
    std::vector<TOutputSteps> ladder{steps};
    const auto fewerFrames = [&](std::initializer_list<int> rates) {
      for (const int fps : rates) {
        if (fps >= recordedFps || (steps.Fps > 0 && fps >= steps.Fps)) continue;
        steps.Fps = fps;
        ladder.push_back(steps);
      }
    };
    const auto lossy = [&](std::initializer_list<int> distances) {
      for (const int distance : distances) {
        if (distance <= steps.Lossy) continue;
        steps.Lossy = distance;
        ladder.push_back(steps);
      }
    };
    const bool asAsked = scale == asked.Scale, last = scale == scales.back();
    fewerFrames({15, 10, 8, 6, 5});
    if (!asAsked || last) lossy({20});
    fewerFrames({3});
    if (!asAsked) fewerFrames({2});
    if (last) lossy({40, 80, 160});
    levels.push_back(std::move(ladder));
  }
  return levels;
}

// Whether `steps` keep no more frames and move pixels no less than `than`.
bool NoLessReduced(const TOutputSteps& steps, const TOutputSteps& than) {
  return (than.Fps == 0 || (steps.Fps > 0 && steps.Fps <= than.Fps)) && steps.Lossy >= than.Lossy;
}

struct TSample {
  std::vector<std::unique_ptr<TFrameList>> Runs;
  int64_t SampledCs = 0;  // the time the runs last
  int64_t TotalCs = 0;    // the time the whole recording lasts
  size_t Frames = 0;
};

TSample TakeSample(TFrameSource& frames) {
  TSample sample;
  const size_t count = frames.FrameCount();
  const size_t frameBytes =
      size_t(frames.Width()) * size_t(frames.Height()) * size_t(frames.BytesPerPixel());
  const size_t run =
      std::clamp<size_t>(kSampleBytes / std::max<size_t>(frameBytes, 1) / kRuns, 2, kLongestRun);
  // Run r starts where r / kRuns of the recording has gone by (by frames).
  std::vector<size_t> starts;
  for (size_t r = 0; r < kRuns; ++r) {
    const size_t start = count * r / kRuns;
    if (starts.empty() || start >= starts.back() + run) starts.push_back(start);
  }
  frames.Rewind();
  std::span<const uint8_t> pixels;
  uint16_t delay = 0;
  size_t next = 0;
  for (size_t k = 0; frames.NextView(pixels, delay); ++k) {
    sample.TotalCs += delay;
    ++sample.Frames;
    if (next < starts.size() && k == starts[next]) {
      sample.Runs.push_back(
          std::make_unique<TFrameList>(frames.Width(), frames.Height(), frames.BytesPerPixel()));
      ++next;
    }
    if (!sample.Runs.empty() && k < starts[next - 1] + run) {
      sample.Runs.back()->Add({pixels.begin(), pixels.end()}, delay);
      sample.SampledCs += delay;
    }
  }
  return sample;
}

// The save into memory.
std::vector<uint8_t> SaveToMemory(TFrameSource& frames, TReductionMode mode,
                                  const TOutputSteps& steps, const TSaveOptions& options) {
  TOutputFrames output(frames, mode, steps);
  TSaveOptions save = options;
  save.Lossy = steps.Lossy;
  TMemoryStream stream;
  SaveRecording(output.Frames(), save, stream);
  return stream.Data();
}

// The file's size with the steps, from the sample: the first frame as it is, the rest by the bytes
// a second the runs take after their first frames.
double Estimate(TSample& sample, TReductionMode mode, const TOutputSteps& steps,
                const TSaveOptions& options) {
  TSaveOptions quiet = options;
  quiet.Progress = {};
  TFrameList first(sample.Runs[0]->Width(), sample.Runs[0]->Height(),
                   sample.Runs[0]->BytesPerPixel());
  {
    std::vector<uint8_t> pixels;
    uint16_t delay = 0;
    sample.Runs[0]->Rewind();
    sample.Runs[0]->Next(pixels, delay);
    first.Add(std::move(pixels), delay);
  }
  const double firstBytes = double(SaveToMemory(first, mode, steps, quiet).size());
  double runBytes = 0;
  for (const auto& run : sample.Runs)
    runBytes += double(SaveToMemory(*run, mode, steps, quiet).size()) - firstBytes;
  const double perCs = std::max(runBytes, 0.0) / double(std::max<int64_t>(sample.SampledCs, 1));
  return firstBytes + perCs * double(sample.TotalCs);
}

std::string Summary(const TOutputSteps& steps, int width, int height, const std::string& size) {
  const std::string done = DescribeSteps(steps, width, height);
  return (done.empty() ? "as recorded" : done) + ": " + size;
}

}  // namespace

TOutputResult SaveOutput(TFrameSource& frames, TReductionMode mode, const TOutputSteps& steps,
                         const TSaveOptions& options, const std::string& fileName, TPublish publish,
                         bool writeOverBudget) {
  const int width = frames.Width(), height = frames.Height();
  TOutputResult result;
  result.Used = steps;
  if (steps.MaxBytes <= 0) {
    TOutputFrames output(frames, mode, steps, options.Progress);
    TSaveOptions save = options;
    save.Lossy = steps.Lossy;
    result.Path = SaveRecording(output.Frames(), save, fileName, publish);
    std::error_code error;
    result.Bytes = std::filesystem::file_size(result.Path, error);
    result.Summary = Summary(steps, width, height, DescribeSize(result.Bytes));
    return result;
  }

  TSample sample = TakeSample(frames);
  if (sample.Frames == 0) throw GIFException(TGifErrorKind::NoFrames);
  const double recordedFps =
      double(sample.Frames) * 100.0 / double(std::max<int64_t>(sample.TotalCs, 1));
  // A width given is a share of the picture like any other scale.
  TOutputSteps start = steps;
  start.Scale = double(ScaledSize(width, height, steps).Width) / width;
  start.Width = 0;
  const std::vector<std::vector<TOutputSteps>> levels = Levels(start, recordedFps);
  const double budget = double(steps.MaxBytes);
  std::vector<uint8_t> file;
  const auto fits = [&] { return file.size() <= uint64_t(steps.MaxBytes); };
  // Estimates miss by some percent: close to the budget, the steps asked for are tried as they
  // are, and the miss measured then corrects the estimates after.
  double correction = 1.0;
  const double first = Estimate(sample, mode, start, options);
  if (first <= kTryAsAsked * budget) {
    file = SaveToMemory(frames, mode, start, options);
    correction = double(file.size()) / std::max(first, 1.0);
  }
  // The saves to make in turn: in the first level whose last rung may fit, the first rung whose
  // estimate fits and the rungs after it; should those miss, each smaller level on from its rung
  // no less reduced than the last tried.
  std::vector<TOutputSteps> plan;
  if (file.empty() || !fits()) {
    const double aim = kAim * budget / correction;
    size_t level = 0, rung = 0;
    for (;; ++level) {
      const std::vector<TOutputSteps>& ladder = levels[level];
      std::vector<double> estimates(ladder.size(), -1);
      const auto at = [&](size_t i) {
        if (estimates[i] < 0)
          estimates[i] = i == 0 && level == 0 ? first : Estimate(sample, mode, ladder[i], options);
        return estimates[i];
      };
      // The steps as asked, first in the first level, were tried when they came close.
      rung = level == 0 && !file.empty() ? 1 : 0;
      const size_t high = ladder.size() - 1;
      if (rung > high || at(rung) <= aim) break;
      // A level is left only when its last rung is estimated over the budget itself: a smaller
      // picture costs more than a save that turns out too large.
      if (level + 1 < levels.size() && at(high) > budget / correction) continue;
      if (at(high) > aim) {
        rung = high;
        break;
      }
      // By halving: the ladder's sizes only fall.
      for (size_t low = rung + 1, top = high; low <= top;) {
        const size_t middle = (low + top) / 2;
        if (at(middle) <= aim)
          rung = middle, top = middle - 1;
        else
          low = middle + 1;
      }
      break;
    }
    plan.assign(levels[level].begin() + long(rung), levels[level].end());
    for (++level; level < levels.size(); ++level) {
      const TOutputSteps& tried = plan.empty() ? start : plan.back();
      const std::vector<TOutputSteps>& smaller = levels[level];
      plan.insert(plan.end(),
                  std::find_if(smaller.begin(), smaller.end(),
                               [&](const TOutputSteps& s) { return NoLessReduced(s, tried); }),
                  smaller.end());
    }
  }
  sample = {};
  if (plan.empty()) result.Used = start;
  for (const TOutputSteps& rung : plan) {
    file = SaveToMemory(frames, mode, rung, options);
    result.Used = rung;
    if (fits()) break;
  }
  result.Bytes = file.size();
  result.OverBudget = int64_t(file.size()) > steps.MaxBytes;
  std::string size = DescribeSize(result.Bytes);
  std::string limit = DescribeSize(uint64_t(steps.MaxBytes));
  // Rounded alike ("2 KB, over the budget of 2 KB"), the two are told in bytes.
  if (result.OverBudget && size == limit) {
    size = std::to_string(result.Bytes) + " bytes";
    limit = std::to_string(steps.MaxBytes) + " bytes";
  }
  result.Summary = Summary(result.Used, width, height, size);
  if (result.OverBudget) result.Summary += ", over the budget of " + limit;
  if (result.OverBudget && !writeOverBudget) return result;
  result.Path = WriteFileSafely(
      fileName, [&](TStream& stream) { stream.WriteChecked(file.data(), file.size()); }, publish);
  return result;
}

}  // namespace quillon
