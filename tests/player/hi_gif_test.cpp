#include "player/hi_gif.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "gif/frame_list.h"
#include "gif/recording_save.h"
#include "gif_builder.h"
#include "shared/program_folder.h"
#include "support/fake_timer.h"
#include "support/giflib_frames.h"
#include "support/screen_recording.h"
#include "support/screen_scenarios.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

using testing::GifBuilder;
namespace fs = std::filesystem;

constexpr TRgb kBlack = testing::kBlack, kRed = testing::kRed, kGreen = testing::kGreen,
               kBlue = testing::kBlue, kYellow = testing::kYellow, kWhite = testing::kWhite;
constexpr TRgb kFill{9, 9, 9};

// Index 5 (white) is the background.
std::vector<TRgb> EightColors() {
  return {kBlack, kRed, kGreen, kBlue, kYellow, kWhite, {255, 0, 255}, {0, 255, 255}};
}

std::vector<TRgb> Pixels(const TBitmap& image) {
  std::vector<TRgb> all;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) all.push_back(image.PixelColor(x, y));
  return all;
}

class HIGifTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto timer = std::make_unique<testing::FakeTimer>();
    timer_ = timer.get();
    player_ = std::make_unique<THIGif>(std::move(timer));
    player_->FillColor = kFill;
    player_->OnOpened = [this] { ++opened_; };
    player_->OnFrame = [this](const TBitmap& picture) {
      shownIndex_.push_back(player_->CurrentIndex());
      shown_.push_back(Pixels(picture));
    };
  }

  std::string Save(const GifBuilder& gif, const std::string& name = "a.gif") {
    return gif.Save(dir_ / name);
  }
  std::vector<TRgb> Last() const { return shown_.empty() ? std::vector<TRgb>{} : shown_.back(); }

  TestFolder dir_{"quillon_player"};
  testing::FakeTimer* timer_ = nullptr;
  std::unique_ptr<THIGif> player_;
  int opened_ = 0;
  std::vector<int> shownIndex_;
  std::vector<std::vector<TRgb>> shown_;
};

// Four frames on a 3 x 1 screen: a red row (disposal 1), blue at x=1 (disposal 2), yellow at
// x=2 (no disposal given), green at x=0 (no disposal given).
GifBuilder DisposalChain() {
  GifBuilder gif(3, 1, EightColors(), 5);
  gif.Control(1, 10).Image(0, 0, 3, 1, {1, 1, 1});
  gif.Control(2, 10).Image(1, 0, 1, 1, {3});
  gif.Control(0, 10).Image(2, 0, 1, 1, {4});
  gif.Control(0, 10).Image(0, 0, 1, 1, {2});
  return gif.Trailer();
}

TEST_F(HIGifTest, OpensAndPlaysWithTheTimer) {
  player_->OpenFile(Save(DisposalChain()));
  EXPECT_EQ(opened_, 1);
  EXPECT_EQ(player_->FrameCount(), 4);
  EXPECT_EQ(player_->CurrentIndex(), 0);
  EXPECT_TRUE(timer_->Enabled());
  EXPECT_EQ(timer_->Interval(), 100);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(Last(), (std::vector<TRgb>{kRed, kRed, kRed}));

  for (int i = 0; i < 5; ++i) timer_->Fire();
  EXPECT_EQ(shownIndex_, (std::vector<int>{0, 1, 2, 3, 0, 1}));
  // Disposal 0 after disposal 2 repeats disposal 2: the yellow pixel is cleared before frame 3.
  EXPECT_EQ(shown_[1], (std::vector<TRgb>{kRed, kBlue, kRed}));
  EXPECT_EQ(shown_[2], (std::vector<TRgb>{kRed, kWhite, kYellow}));
  EXPECT_EQ(shown_[3], (std::vector<TRgb>{kGreen, kWhite, kWhite}));
  // After the last frame the composite starts again from the background.
  EXPECT_EQ(shown_[4], (std::vector<TRgb>{kRed, kRed, kRed}));
  EXPECT_EQ(player_->ComposedIndex(), 1);
  EXPECT_EQ(shown_[5], shown_[1]);
  // Opaque frames only: no mask is ever made, the picture is the composite alone.
  EXPECT_EQ(player_->CompositeMask(), nullptr);
  EXPECT_EQ(Pixels(player_->Composite()), shown_[5]);

  player_->Pause();
  EXPECT_FALSE(timer_->Enabled());
  timer_->Fire();
  EXPECT_EQ(shown_.size(), 6u);
  player_->Resume();
  timer_->Fire();
  EXPECT_EQ(shownIndex_.back(), 2);
}

TEST_F(HIGifTest, SeekRecomposesBackwardAndComposesForward) {
  player_->OpenFile(Save(DisposalChain()));
  for (int i = 0; i < 3; ++i) timer_->Fire();
  const std::vector<std::vector<TRgb>> played = shown_;

  struct Step {
    int Seek, Index;
  };
  for (const Step& step : {Step{3, 3}, Step{1, 1}, Step{2, 2}, Step{0, 0}, Step{3, 3}, Step{4, 0},
                           Step{9, 1}, Step{-5, 0}}) {
    SCOPED_TRACE(step.Seek);
    timer_->SetEnabled(true);
    player_->SeekFrame(step.Seek);
    EXPECT_FALSE(timer_->Enabled());
    EXPECT_EQ(player_->CurrentIndex(), step.Index);
    EXPECT_EQ(player_->ComposedIndex(), step.Index);
    EXPECT_EQ(Last(), played[size_t(step.Index)]);
  }
}

TEST_F(HIGifTest, FirstFrameWithDisposal3IsClearedToTheBackground) {
  GifBuilder gif(3, 1, EightColors(), 5);
  gif.Control(3, 10).Image(0, 0, 3, 1, {1, 1, 1});
  gif.Control(3, 10).Image(0, 0, 1, 1, {2});
  gif.Control(0, 10).Image(2, 0, 1, 1, {3});
  player_->OpenFile(Save(gif.Trailer()));
  timer_->Fire();
  timer_->Fire();
  EXPECT_EQ(shown_[1], (std::vector<TRgb>{kGreen, kWhite, kWhite}));
  // Frame 1 is restored away: the picture goes back to what it was before frame 1.
  EXPECT_EQ(shown_[2], (std::vector<TRgb>{kWhite, kWhite, kBlue}));
}

TEST_F(HIGifTest, RestoringAFrameGivesBackWhatWasUnderIt) {
  // Frame 0 gives no disposal; frame 1 is restored away, so frame 0 must show again beneath.
  GifBuilder gif(3, 1, EightColors(), 5);
  gif.Image(0, 0, 3, 1, {1, 2, 1});
  gif.Control(3, 10).Image(1, 0, 1, 1, {3});
  gif.Control(1, 10).Image(0, 0, 1, 1, {4});
  player_->OpenFile(Save(gif.Trailer()));
  timer_->Fire();
  timer_->Fire();
  EXPECT_EQ(shown_[1], (std::vector<TRgb>{kRed, kBlue, kRed}));
  EXPECT_EQ(shown_[2], (std::vector<TRgb>{kYellow, kGreen, kRed}));
}

// A recording saved with every optimisation plays as giflib composes it, frames that are
// restored away included.
TEST_F(HIGifTest, PlaysASavedRecordingAsGiflibComposesIt) {
  const std::vector<TBitmap> captures = testing::ScreenScenarios()[5].Captures;
  TFrameList frames(captures[0].Width(), captures[0].Height());
  for (const TBitmap& capture : captures) frames.Add(testing::HalftoneIndices(capture), 15);
  const std::string path = (dir_ / "saved.gif").string();
  SaveRecording(frames,
                {.Flags = ooCrop | ooMerge | ooCleanup | ooColorMap, .Threads = 0, .Progress = {}},
                path);
  const testing::GiflibAnimation expected = testing::ReadWithGiflib(path);
  player_->OpenFile(path);
  for (size_t i = 1; i < expected.Frames.size(); ++i) timer_->Fire();
  ASSERT_EQ(shown_.size(), expected.Frames.size());
  for (size_t i = 0; i < shown_.size(); ++i) {
    std::vector<uint32_t> shown;
    for (const TRgb& c : shown_[i]) shown.push_back(uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B);
    EXPECT_TRUE(shown == expected.Frames[i]) << "frame " << i;
  }
}

TEST_F(HIGifTest, TransparencyShowsTheFillColorAndDisposalFollowsTheNextFrame) {
  struct Case {
    const char* Name;
    int NextTransparent;
    std::vector<TRgb> Second;
  };
  const Case cases[] = {
      // Cleared area under a frame with transparency stays see-through.
      {"next frame has transparency", 0, {kGreen, kFill, kFill}},
      // Cleared area under an opaque frame shows the background colour.
      {"next frame opaque", -1, {kGreen, kWhite, kWhite}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    shown_.clear();
    GifBuilder gif(3, 1, EightColors(), 5);
    gif.Control(2, 10, 0).Image(0, 0, 3, 1, {0, 1, 0});
    gif.Control(1, 10, c.NextTransparent).Image(0, 0, 1, 1, {2});
    player_->OpenFile(Save(gif.Trailer()));
    EXPECT_EQ(shown_[0], (std::vector<TRgb>{kFill, kRed, kFill}));
    ASSERT_NE(player_->CompositeMask(), nullptr);
    timer_->Fire();
    EXPECT_EQ(shown_[1], c.Second);
  }
}

TEST_F(HIGifTest, MaskAppearsWhenALaterFrameUsesTransparency) {
  GifBuilder gif(2, 1, EightColors(), 5);
  gif.Control(1, 10).Image(0, 0, 2, 1, {1, 1});
  gif.Control(1, 10, 0).Image(0, 0, 2, 1, {0, 2});
  gif.Control(1, 10, 0).Image(0, 0, 2, 1, {0, 0});
  player_->OpenFile(Save(gif.Trailer()));
  timer_->Fire();
  EXPECT_EQ(player_->CompositeMask(), nullptr);  // the first frame has no transparency
  timer_->Fire();
  // Once a frame with transparent pixels has been drawn the composite gets a mask, all covered.
  ASSERT_NE(player_->CompositeMask(), nullptr);
  EXPECT_FALSE(player_->CompositeMask()->AnySet());
  EXPECT_EQ(Last(), (std::vector<TRgb>{kRed, kGreen}));
}

TEST_F(HIGifTest, FrameDisplayTimes) {
  struct Case {
    int StoredDelay;  // hundredths
    int Interval;
  };
  const Case cases[] = {{0, 83}, {1, 10}, {25, 250}, {30, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.StoredDelay);
    GifBuilder gif(1, 1, EightColors());
    gif.Control(1, c.StoredDelay).Image(0, 0, 1, 1, {1});
    gif.Control(1, 0).Image(0, 0, 1, 1, {2});
    player_->OpenFile(Save(gif.Trailer()));
    EXPECT_EQ(timer_->Interval(), c.Interval);
  }
}

TEST_F(HIGifTest, SingleFrameIsShownOnce) {
  GifBuilder gif(1, 1, EightColors());
  gif.Image(0, 0, 1, 1, {3});
  player_->OpenFile(Save(gif.Trailer()));
  EXPECT_EQ(shown_.size(), 1u);
  EXPECT_FALSE(timer_->Enabled());
  player_->Resume();
  timer_->Fire();
  EXPECT_EQ(shown_.size(), 2u);
  EXPECT_FALSE(timer_->Enabled());
}

TEST_F(HIGifTest, MissingAndDamagedFiles) {
  player_->OpenFile(Save(DisposalChain()));
  timer_->Fire();
  // A missing file: nothing happens, the loaded animation stays, paused.
  player_->OpenFile((dir_ / "missing.gif").string());
  EXPECT_EQ(opened_, 1);
  EXPECT_FALSE(timer_->Enabled());
  EXPECT_EQ(player_->FrameCount(), 4);
  EXPECT_EQ(player_->CurrentIndex(), 1);

  // Not a GIF: the player is left empty, OnOpened is raised, no frame is shown.
  std::ofstream(dir_ / "text.gif") << "hello";
  const size_t before = shown_.size();
  player_->OpenFile((dir_ / "text.gif").string());
  EXPECT_EQ(opened_, 2);
  EXPECT_EQ(player_->FrameCount(), 0);
  EXPECT_EQ(shown_.size(), before);
  EXPECT_FALSE(timer_->Enabled());
  // Resume and seeking on an empty player show nothing.
  player_->Resume();
  timer_->Fire();
  player_->SeekFrame(1);
  EXPECT_EQ(shown_.size(), before);
  EXPECT_FALSE(timer_->Enabled());
}

// A FIFO, or a link to one, in the place of a GIF is no file: opening it neither blocks nor
// changes what is loaded.
TEST_F(HIGifTest, SpecialFilesAreNoFile) {
  player_->OpenFile(Save(DisposalChain()));
  const fs::path fifo = dir_ / "fifo.gif", link = dir_ / "link.gif";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, link);
  for (const fs::path& path : {fifo, link}) {
    auto opening = std::async(std::launch::async, [&] { player_->OpenFile(path.string()); });
    if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "opening " << path << " blocks";
      // A writer that goes away at once ends the reader's wait.
      ::close(::open(fifo.c_str(), O_WRONLY));
    }
    opening.wait();
    EXPECT_EQ(opened_, 1) << path;
    EXPECT_EQ(player_->FrameCount(), 4) << path;
  }
}

TEST_F(HIGifTest, FileNameSources) {
  const std::string path = Save(DisposalChain());
  player_->FileNameInput = [&] { return std::optional<std::string>(path); };
  player_->OpenFile();
  EXPECT_EQ(player_->FrameCount(), 4);

  player_->FileNameInput = nullptr;
  player_->SourceFile = "%tmpdir%/" + dir_.Path().filename().string() + "/a.gif";
  player_->OpenFile();
  EXPECT_EQ(opened_, 2);

  EXPECT_EQ(THIGif::ResolveFileName("x.gif"), ProgramFolder() + "x.gif");
  EXPECT_EQ(THIGif::ResolveFileName("/a/b.gif"), "/a/b.gif");
}

}  // namespace
}  // namespace quillon::testing
