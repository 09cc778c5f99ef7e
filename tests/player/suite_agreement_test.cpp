// Our decoder against the expected frames of two public GIF test suites (tests/data/).

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "reference_decoders.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using testing::RgbaCanvas;

// Cases where the player's rules differ from the suite's on purpose, with the reason.
const std::map<std::string, std::string> kDeliberateDifferences = {
    // Both suites start the canvas see-through. The player starts an animation whose first frame
    // has no transparency on the background colour (it has no mask at all then).
    {"ancell/image-inside-bg", "canvas starts with the background colour"},
    {"ancell/image-outside-bg", "canvas starts with the background colour"},
    {"ancell/image-overlap-bg", "canvas starts with the background colour"},
    {"ancell/image-zero-width", "canvas starts with the background colour"},
    {"ancell/image-zero-height", "canvas starts with the background colour"},
    {"ancell/image-zero-size", "canvas starts with the background colour"},
    {"ancell/no-data", "canvas starts with the background colour"},
    // The suites clear a disposal-2 area to see-through. The player clears it to the background
    // colour when the next frame has no transparent colour (or nothing is see-through yet).
    {"ancell/dispose-restore-background", "disposal 2 clears to the background colour"},
    {"peterdn/animated_transparent_loop", "disposal 2 clears to the background colour"},
    {"peterdn/animated_transparent_loop_frames_out_of_bounds",
     "disposal 2 clears to the background colour"},
    // Disposal 3 on the first frame is treated as disposal 2 (see above).
    {"peterdn/animated_transparent_firstframerestoreprev_loop",
     "first frame's disposal 3 clears to the background colour"},
    // Pixels the data never reaches keep colour index 0 instead of the canvas.
    {"ancell/missing-pixels", "missing pixels show colour 0"},
    // LZW root sizes above 9 are refused (the frame stays at colour 0); the file uses 11.
    {"ancell/max-codes", "root code size 11 is not decoded"},
};

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

RgbaCanvas FromRgbaBytes(int width, int height, const std::vector<uint8_t>& bytes) {
  RgbaCanvas canvas{width, height, {}};
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
    const uint32_t a = bytes[i + 3];
    canvas.Pixels.push_back(a == 0 ? 0
                                   : bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | a << 24);
  }
  return canvas;
}

RgbaCanvas FromPng(const fs::path& path) {
  const QImage image =
      QImage(QString::fromStdString(path.string())).convertToFormat(QImage::Format_RGBA8888);
  std::vector<uint8_t> bytes;
  for (int y = 0; y < image.height(); ++y) {
    const uint8_t* row = image.constScanLine(y);
    bytes.insert(bytes.end(), row, row + 4 * image.width());
  }
  return FromRgbaBytes(image.width(), image.height(), bytes);
}

// A case of either suite: the file and, for some of our frames, the picture expected after it.
struct SuiteCase {
  std::string Name;
  fs::path Gif;
  std::map<int, RgbaCanvas> Expected;  // by our frame index
  bool HeaderOnly = false;             // the suite expects no particular image
};

// Ancell's INI files: [config] and one [frameN] section per expected frame.
std::map<std::string, std::map<std::string, std::string>> ReadConf(const fs::path& path) {
  std::map<std::string, std::map<std::string, std::string>> sections;
  std::ifstream in(path);
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    const size_t eq = line.find(" = ");
    if (eq != std::string::npos) sections[section][line.substr(0, eq)] = line.substr(eq + 3);
  }
  return sections;
}

std::vector<SuiteCase> AncellCases() {
  const fs::path dir = fs::path(QUILLON_TEST_DATA) / "ancell-gif-test-suite/test-suite";
  std::vector<SuiteCase> cases;
  std::ifstream list(dir / "TESTS");
  for (std::string name; std::getline(list, name);) {
    if (name.empty()) continue;
    auto conf = ReadConf(dir / (name + ".conf"));
    SuiteCase c{"ancell/" + name, dir / conf["config"]["input"], {}, false};
    const std::string frames = conf["config"]["frames"];
    c.HeaderOnly = frames.empty();
    // One expected frame is shown after every image with a delay, and after the last image;
    // images without a delay are drawn into the following frame.
    TPlaybackGif gif;
    gif.ParseGif(c.Gif.string());
    std::vector<int> shownAfter;
    for (int i = 0; i < gif.FrameCount(); ++i)
      if (conf["config"]["force-animation"] == "yes" || gif.Frame(i)->DelayMs > 0 ||
          i + 1 == gif.FrameCount())
        shownAfter.push_back(i);
    std::stringstream names(frames);
    const int width = std::stoi(conf["config"]["width"]);
    const int height = std::stoi(conf["config"]["height"]);
    size_t k = 0;
    for (std::string frame; std::getline(names, frame, ','); ++k) {
      const int index = k < shownAfter.size() ? shownAfter[k] : -1 - int(k);
      c.Expected[index] = FromRgbaBytes(width, height, ReadFile(dir / conf[frame]["pixels"]));
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

std::vector<SuiteCase> PeterdnCases() {
  const fs::path dir = fs::path(QUILLON_TEST_DATA) / "peterdn-gif-test-suite/gifs";
  std::vector<SuiteCase> cases;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".gif") continue;
    const std::string stem = entry.path().stem().string();
    SuiteCase c{"peterdn/" + stem, entry.path(), {}, false};
    if (fs::exists(dir / "frames" / (stem + ".png")))
      c.Expected[0] = FromPng(dir / "frames" / (stem + ".png"));
    for (int i = 0; fs::exists(dir / "frames" / (stem + "-" + std::to_string(i) + ".png")); ++i)
      c.Expected[i] = FromPng(dir / "frames" / (stem + "-" + std::to_string(i) + ".png"));
    cases.push_back(std::move(c));
  }
  std::sort(cases.begin(), cases.end(), [](auto& a, auto& b) { return a.Name < b.Name; });
  return cases;
}

// Empty when every expected frame matches; else what differs.
std::string Compare(const SuiteCase& c) {
  const std::vector<RgbaCanvas> ours = testing::ComposeWithPlayer(c.Gif.string());
  std::string problems;
  for (const auto& [index, expected] : c.Expected) {
    if (index < 0 || size_t(index) >= ours.size()) {
      problems += "expected frame " + std::to_string(index) + " missing; ";
      continue;
    }
    if (ours[size_t(index)] != expected)
      problems += "frame " + std::to_string(index) + ": " +
                  testing::FirstDifference(ours[size_t(index)], expected) + "; ";
  }
  return problems;
}

TEST(SuiteAgreement, FramesMatchWhereTheRulesAgree) {
  std::vector<SuiteCase> cases = AncellCases();
  for (SuiteCase& c : PeterdnCases()) cases.push_back(std::move(c));
  ASSERT_GT(cases.size(), 90u);
  int compared = 0;
  for (const SuiteCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string problems = Compare(c);
    const auto listed = kDeliberateDifferences.find(c.Name);
    if (listed != kDeliberateDifferences.end()) {
      // Keeps the list honest: a listed case that starts to agree must leave the list.
      EXPECT_FALSE(problems.empty())
          << "listed as different (" << listed->second << ") but agrees now";
      continue;
    }
    if (c.HeaderOnly) continue;  // no expected image: only "no crash, no hang" applies
    EXPECT_EQ(problems, "");
    ++compared;
  }
  EXPECT_GT(compared, 60);
}

}  // namespace
}  // namespace quillon::testing
