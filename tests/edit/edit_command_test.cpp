// `quillon-gif edit` as a person runs it: what it says to wrong arguments, and a real edit read
// back by giflib.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "gif/frame_list.h"
#include "gif/recording_save.h"
#include "support/giflib_frames.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

// Each test gets a fixture whose input is a 6x4 GIF of five flat frames at 20 hundredths each, so
// the frames are numbered 0 to 4 and start at 0, 200, 400, 600 and 800 ms.
class EditCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    TFrameList frames(6, 4);
    // Frame i is filled with the value 30 + 10i, so frames 0 to 4 hold 30, 40, 50, 60 and 70, and
    // any one pixel tells them apart.
    for (uint8_t i = 0; i < 5; ++i) frames.Add(std::vector<uint8_t>(24, uint8_t(30 + 10 * i)), 20);
    SaveRecording(frames, TSaveOptions{}, input_.string());
  }

  // The exit status; what the program wrote to standard error in `errors`.
  int Run(const std::string& arguments, std::string& errors) {
    const std::filesystem::path err = folder_ / "err.txt";
    // The arguments go into the shell line as they are. Standard error goes to err.txt, which each
    // run truncates, so errors holds only that run's text.
    const std::string command =
        std::string(QUILLON_BUILD_DIR) + "/quillon-gif edit " + arguments + " 2>" + err.string();
    const int status = std::system(command.c_str());
    std::stringstream text;
    text << std::ifstream(err).rdbuf();
    errors = text.str();
    // A run ended by a signal returns -1, which matches none of the statuses 0, 1 and 2 that the
    // tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  TestFolder folder_{"quillon_edit_command"};
  std::filesystem::path input_ = folder_ / "in.gif";
  std::filesystem::path output_ = folder_ / "out.gif";
};

// Every wrong argument must exit with 2 and name its reason. The numbers follow the five-frame
// input: the last frame is 4, --cut 0-4 removes all five frames, and --crop 4,0,3,2 reaches column
// 7 of a picture 6 wide.
TEST_F(EditCommand, WrongArgumentsAreRefusedWithAReason) {
  const std::string in = input_.string(), out = " -o " + output_.string();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {in, "no output file"},
      {"-o " + output_.string(), "no input GIF"},
      {in + " " + in + out, "one input GIF only"},
      {in + out + " --bogus", "unknown option '--bogus'"},
      {in + out + " --from", "--from needs a value"},
      {in + out + " --from 1.5", "'1.5' is neither a frame number nor a time"},
      {in + out + " --to -3", "'-3' is neither"},
      {in + out + " --to 2h", "'2h' is neither"},
      {in + out + " --from 9", "frame 9 is past the last frame (4)"},
      {in + out + " --from 3 --to 1", "end of the kept frames is before their start"},
      {in + out + " --cut 3", "not a stretch FROM-TO"},
      {in + out + " --cut 0-4", "leaves no frames"},
      {in + out + " --speed 0", "'0' is not a speed above 0"},
      {in + out + " --speed fast", "not a speed"},
      {in + out + " --keep-every 0", "'0' is not a whole number of at least 1"},
      {in + out + " --crop 1,2,3", "not a rectangle X,Y,W,H"},
      {in + out + " --crop 1,2,0,3", "not a rectangle"},
      {in + out + " --crop 1,2,3,4,5", "not a rectangle"},
      {in + out + " --crop 4,0,3,2", "reaches outside the picture"},
      {in + " -o " + in, "would write over its input"},
      {in + out + " --fps 0", "--fps wants a number from 1 to 100"},
      {in + out + " --max-size lots", "--max-size wants a size"},
  };
  for (const auto& [arguments, reason] : cases) {
    SCOPED_TRACE(arguments);
    std::string errors;
    EXPECT_EQ(Run(arguments, errors), 2);
    EXPECT_NE(errors.find(reason), std::string::npos) << errors;
    // A refused call must not create the output, whichever argument it fails on.
    EXPECT_FALSE(std::filesystem::exists(output_));
  }
  std::string errors;
  // A correct command line that names a file that does not exist exits with 1, not 2.
  EXPECT_EQ(Run((folder_ / "missing.gif").string() + out, errors), 1);
  EXPECT_NE(errors.find("no such file"), std::string::npos) << errors;
}

TEST_F(EditCommand, EditsIntoANewFileAndLeavesTheInputAlone) {
  const GiflibAnimation before = ReadWithGiflib(input_.string());
  // An output file is put in place first, so a successful edit must replace it rather than refuse.
  std::ofstream(output_) << "an older file";
  std::string errors;
  ASSERT_EQ(Run(input_.string() + " -o " + output_.string() +
                    " --from 0.2s --to 3 --speed 2x --crop 1,1,4,2",
                errors),
            0)
      << errors;
  const GiflibAnimation edited = ReadWithGiflib(output_.string());
  // Traced: 0.2s falls on frame 1, which starts at 200 ms, and --to 3 keeps frame 3, so frames 1
  // to 3 remain. 2x halves each 20 to 10, and the 4x2 crop leaves 8 pixels of one value per frame.
  ASSERT_EQ(edited.Frames.size(), 3u);
  EXPECT_EQ(edited.Delays, (std::vector<int>{10, 10, 10}));
  EXPECT_EQ(edited.Width, 4);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(edited.Frames[i], std::vector<uint32_t>(8, before.Frames[i + 1][0]));
  EXPECT_EQ(ReadWithGiflib(input_.string()).Frames, before.Frames);
}

// encode's steps on an edit: the time kept at a lower frame rate, and a size that no step can
// reach refused without a file.
TEST_F(EditCommand, TakesTheOutputStepsAndNeverWritesOverTheSizeAskedFor) {
  std::string errors;
  ASSERT_EQ(Run(input_.string() + " -o " + output_.string() + " --fps 2", errors), 0) << errors;
  const GiflibAnimation slower = ReadWithGiflib(output_.string());
  int total = 0;
  for (int delay : slower.Delays) total += delay;
  // At 2 frames a second fewer than five frames remain, yet the whole still lasts the input's 5 x
  // 20 = 100 hundredths.
  EXPECT_EQ(total, 100);
  EXPECT_LT(slower.Frames.size(), 5u);

  const std::filesystem::path small = folder_ / "small.gif";
  EXPECT_EQ(Run(input_.string() + " -o " + small.string() + " --max-size 10", errors), 1);
  EXPECT_NE(errors.find("over the budget"), std::string::npos) << errors;
  EXPECT_FALSE(std::filesystem::exists(small));
}

}  // namespace
}  // namespace quillon::testing
