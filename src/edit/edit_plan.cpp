#include "edit/edit_plan.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "edit/frame_crop.h"
#include "edit/frame_selection.h"
#include "edit/gif_frames.h"
#include "edit/keep_every.h"
#include "edit/speed_change.h"
#include "edit/still_ends.h"
#include "edit/trim_copy.h"
#include "gif/reduced_frame_source.h"
#include "gif/size_budget.h"

namespace quillon {

size_t ResolveFramePoint(const TFramePoint& point, const std::vector<uint16_t>& delays) {
  if (point.Value < 0) throw std::invalid_argument("a frame or time before the start");
  if (!point.IsTime) {
    if (size_t(point.Value) >= delays.size())
      throw std::invalid_argument("frame " + std::to_string(point.Value) +
                                  " is past the last frame (" + std::to_string(delays.size() - 1) +
                                  ")");
    return size_t(point.Value);
  }
  int64_t end = 0;
  for (size_t i = 0; i < delays.size(); ++i) {
    end += int64_t(delays[i]) * 10;
    if (point.Value < end) return i;
  }
  return delays.size() - 1;
}

namespace {

// The frames the plan keeps by their place in the original.
std::vector<bool> ChosenFrames(const TEditPlan& plan, const std::vector<uint16_t>& delays) {
  const size_t first = plan.From ? ResolveFramePoint(*plan.From, delays) : 0;
  const size_t last = plan.To ? ResolveFramePoint(*plan.To, delays) : delays.size() - 1;
  if (first > last) throw std::invalid_argument("the end of the kept frames is before their start");
  std::vector<bool> keep = KeepRange(delays.size(), first, last);
  if (plan.CutFrom && plan.CutTo) {
    const size_t cutFirst = ResolveFramePoint(*plan.CutFrom, delays);
    const size_t cutLast = ResolveFramePoint(*plan.CutTo, delays);
    if (cutFirst > cutLast) throw std::invalid_argument("the end of the cut is before its start");
    for (size_t i = cutFirst; i <= cutLast; ++i) keep[i] = false;
  }
  return keep;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

}  // namespace

std::string SaveEditedGif(const std::string& input, const TEditPlan& plan,
                          const TSaveOptions& options, const std::string& output, TPublish publish,
                          std::string* summary) {
  if (SameFile(input, output)) throw std::invalid_argument("the edit would write over its input");
  TGifFrames original(input);
  const std::vector<bool> keep = ChosenFrames(plan, original.Delays());
  TFrameSelection chosen(original, keep);
  if (chosen.FrameCount() == 0) throw std::invalid_argument("the edit leaves no frames");
  // A plain trim keeps the frames' own blocks where it can: much faster than a new save.
  const bool trimOnly = !plan.CutFrom && !plan.CutStillEnds && plan.Speed == 1 &&
                        plan.KeepEvery == 1 && !plan.Crop && plan.Output == TOutputSteps{};
  if (trimOnly) {
    const size_t first = size_t(std::find(keep.begin(), keep.end(), true) - keep.begin());
    const size_t last = first + chosen.FrameCount() - 1;
    if (const auto path = TrimByCopying(original, first, last, output, publish)) {
      if (options.Progress) options.Progress(100);
      return *path;
    }
  }
  std::unique_ptr<TFrameSource> stillCut;
  TFrameSource& trimmed = WithStillEndsCut(chosen, plan.CutStillEnds, stillCut);
  // Each step left out takes no time at all.
  std::unique_ptr<TFrameSource> timed, thinned, cropped;
  TFrameSource* edited = &trimmed;
  if (plan.Speed != 1) edited = (timed = std::make_unique<TSpeedChange>(*edited, plan.Speed)).get();
  if (plan.KeepEvery != 1)
    edited = (thinned = std::make_unique<TKeepEvery>(*edited, plan.KeepEvery)).get();
  if (plan.Crop) edited = (cropped = std::make_unique<TFrameCrop>(*edited, *plan.Crop)).get();
  if (plan.Output != TOutputSteps{}) {
    // Nothing is written over the size asked for: the file is a new one, the original stays.
    const TOutputResult result =
        SaveOutput(*edited, TReductionMode::None, plan.Output, options, output, publish, false);
    if (summary) *summary = result.Summary;
    if (result.Path.empty()) throw std::runtime_error(result.Summary);
    return result.Path;
  }
  // A picture of at most 256 colours, as every picture of a file with one table is, keeps them
  // exactly; only one that mixes more from several tables is reduced.
  TReducedFrameSource exact(*edited, TReductionMode::None);
  return SaveRecording(exact, options, output, publish);
}

}  // namespace quillon
