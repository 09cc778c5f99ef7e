/*
 * Saves a recording's spool as a GIF. The spool is read back through TSpoolReader and wrapped so
 * that every read checks the cancel flag; it is then passed through WithStillEndsCut. When output
 * steps are set, SaveOutput does the whole save; otherwise TOutputFrames applies the colour
 * reduction and SaveRecording writes the file. Progress from each stage is mapped onto one 0..100
 * bar. Exceptions become the result's outcome, and the spool is removed only when it is empty or
 * fully saved.
 */
#include "recording/recording_writer.h"

#include <exception>
#include <memory>
#include <new>

#include "edit/still_ends.h"
#include "gif/output_steps.h"
#include "gif/recording_save.h"
#include "gif/size_budget.h"
#include "recording/spool_reader.h"
#include "shared/raise.h"

namespace quillon {

namespace {

// The spool's frames, read until the save is cancelled: the palette's pass stops too.
class TCancellableFrames final : public TFrameSource {
 public:
  // A null cancel pointer means the save can never be cancelled.
  TCancellableFrames(TFrameSource& frames, const std::atomic<bool>* cancel)
      : frames_(frames), cancel_(cancel) {}

  int Width() const override { return frames_.Width(); }
  int Height() const override { return frames_.Height(); }
  size_t FrameCount() const override { return frames_.FrameCount(); }
  int BytesPerPixel() const override { return frames_.BytesPerPixel(); }
  std::span<const TRgb> Palette() const override { return frames_.Palette(); }
  std::span<const TRgb> FramePalette() const override { return frames_.FramePalette(); }
  // Every entry point checks before it reads, so a cancel is seen at most one frame late and the
  // exception unwinds out of whichever pass is reading.
  void Rewind() override {
    StopIfCancelled();
    frames_.Rewind();
  }
  bool Next(std::vector<uint8_t>& pixels, uint16_t& delayCs) override {
    StopIfCancelled();
    return frames_.Next(pixels, delayCs);
  }
  bool NextView(std::span<const uint8_t>& pixels, uint16_t& delayCs) override {
    StopIfCancelled();
    return frames_.NextView(pixels, delayCs);
  }

 private:
  void StopIfCancelled() const {
    // A relaxed load is enough because only the flag's own value is used.
    if (cancel_ && cancel_->load(std::memory_order_relaxed)) throw TSaveCancelled{};
  }

  TFrameSource& frames_;
  const std::atomic<bool>* cancel_;
};

}  // namespace

TRecordingResult WriteRecording(TSpoolFile& spool, const TRecorderOptions& options,
                                const std::string& path, const TWriteControl& control) {
  TRecordingResult result;
  result.Path = path;
  try {
    TSpoolReader spoolFrames(spool.Fd());
    result.FrameCount = int(spoolFrames.FrameCount());
    if (spoolFrames.FrameCount() == 0) {
      spool.Remove();
      // The default result: NothingRecorded with an empty Path.
      return {};
    }
    TCancellableFrames cancellable(spoolFrames, control.Cancel);
    std::unique_ptr<TFrameSource> stillCut;
    // stillCut owns the wrapper when one is made, and `frames` may refer to it, so stillCut must
    // outlive every use of `frames`.
    TFrameSource& frames = WithStillEndsCut(cancellable, options.CutStillEnds, stillCut);
    TSaveOptions save;
    save.Flags = options.Flags;
    save.Cancel = control.Cancel;
    // A step's 0..100 as the part of the bar from `from`, `share` wide.
    const auto barPart = [&control](int from, int share) {
      return [&control, from, share](int percent) {
        // Only multiples of 5 are raised: with barPart(33, 67), percent 100 gives 33 + 67 = 100
        // and is raised, while percent 50 gives 33 + 33 = 66 and is not.
        if (const int bar = from + percent * share / 100; bar % 5 == 0)
          Raise(control.Progress, bar);
      };
    };
    save.Progress = barPart(0, 100);
    if (options.Output != TOutputSteps{}) {
      // A recording over its budget is still written, and the result says so.
      const TOutputResult output =
          SaveOutput(frames, options.Reduction, options.Output, save, path, options.Publish, true);
      result.Path = output.Path;
      result.Summary = output.Summary;
      result.OverBudget = output.OverBudget;
    } else {
      // A full-colour recording's palette pass over the frames is the first third of the bar.
      TOutputFrames output(frames, options.Reduction, {}, barPart(0, 33));
      // Only a full-colour spool gets the palette pass, so a halftone save keeps the whole bar for
      // SaveRecording.
      if (spoolFrames.Header().Kind == TPixelKind::Color32) save.Progress = barPart(33, 67);
      result.Path = SaveRecording(output.Frames(), save, path, options.Publish);
    }
    result.Outcome = TRecordingOutcome::Saved;
    // Reached only after the save succeeded; each exception path skips it, so a failed or
    // cancelled recording keeps its spool.
    spool.Remove();
  } catch (const TSaveCancelled&) {
    result.Outcome = TRecordingOutcome::Cancelled;
  } catch (const std::bad_alloc&) {
    result.Outcome = TRecordingOutcome::Failed;
    result.Reason = "Not enough memory";
  } catch (const std::exception& error) {
    result.Outcome = TRecordingOutcome::Failed;
    result.Reason = error.what();
  }
  return result;
}

}  // namespace quillon
