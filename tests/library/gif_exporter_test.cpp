// "Export as...": the save dialog, the export on its own thread, and a failure shown when it ends.

#include "library/gif_exporter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "answer_modals.h"
#include "gif/frame_list.h"
#include "gif/recording_save.h"
#include "qt_test_environment.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

// Answers the save dialog with `name`, a path or a name in the folder it shows; `shown` gets
// that folder.
std::function<void(QWidget&)> Name(const QString& name, QString* shown = nullptr) {
  return [name, shown](QWidget& modal) {
    auto* dialog = qobject_cast<QFileDialog*>(&modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Export as");
    if (shown) *shown = dialog->directory().absolutePath();
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setText(name);
    QTest::keyClick(field, Qt::Key_Return);
  };
}

class GifExporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = TQtTestEnvironment::Root() + "/gif-export";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    TFrameList frames(32, 24);
    for (int i = 0; i < 4; ++i) frames.Add(std::vector<uint8_t>(32 * 24, uint8_t(i * 40)), 10);
    SaveRecording(frames, TSaveOptions(), folder_ + "/in.gif");
  }

  // Runs the event loop until the export has ended.
  void WaitForTheExport() {
    for (int i = 0; i < 600 && exporter_.Busy(); ++i) {
      QApplication::processEvents();
      QTest::qWait(50);
    }
    EXPECT_FALSE(exporter_.Busy());
  }

  QString Path(const char* name) const { return QString::fromStdString(folder_ + "/" + name); }

  std::string folder_;
  QWidget owner_;
  std::vector<std::pair<QString, bool>> notes_;  // text, lasting
  TGifExporter exporter_{
      &owner_, [this](const QString& text, bool lasting) { notes_.emplace_back(text, lasting); }};
};

TEST_F(GifExporterTest, WritesTheChosenFormatOffTheWindowsThread) {
  AnswerModals([&] { exporter_.Export(folder_ + "/in.gif"); }, {Name(Path("clip.mp4"))});
  WaitForTheExport();
  std::ifstream file(folder_ + "/clip.mp4", std::ios::binary);
  std::string head(8, '\0');
  file.read(head.data(), 8);
  EXPECT_EQ(head.substr(4), "ftyp");
  // The note stays while it works, says how far it got, then what was written.
  ASSERT_GE(notes_.size(), 3u);
  EXPECT_EQ(notes_.front(), std::make_pair(QStringLiteral("Exporting clip.mp4..."), true));
  EXPECT_EQ(notes_[notes_.size() - 2],
            std::make_pair(QStringLiteral("Exporting clip.mp4... 100 %"), true));
  EXPECT_TRUE(notes_.back().first.startsWith("Exported clip.mp4: "))
      << notes_.back().first.toStdString();
  EXPECT_TRUE(notes_.back().first.endsWith(" bytes") || notes_.back().first.endsWith(" KB"));
  EXPECT_FALSE(notes_.back().second);
}

TEST_F(GifExporterTest, AnotherExportWhileOneRunsOnlyRepeatsTheNote) {
  AnswerModals(
      [&] {
        exporter_.Export(folder_ + "/in.gif");
        exporter_.Export(folder_ + "/in.gif");  // no dialog: answering one would fail the test
      },
      {Name(Path("clip.webm"))});
  WaitForTheExport();
  ASSERT_GE(notes_.size(), 3u);
  EXPECT_EQ(notes_[1], std::make_pair(QStringLiteral("Still exporting clip.webm..."), true));
  EXPECT_TRUE(fs::exists(folder_ + "/clip.webm"));
}

// Closing the window while a long export runs stops it at its next frame: no file, no wait for
// the rest.
TEST_F(GifExporterTest, AnExportStillRunningWhenTheWindowGoesLeavesNoFile) {
  TFrameList frames(320, 240);
  for (int i = 0; i < 400; ++i) {
    std::vector<uint8_t> noise(320 * 240);
    for (size_t p = 0; p < noise.size(); ++p)
      noise[p] = uint8_t((p * 7919 + size_t(i) * 104729) >> 3);
    frames.Add(std::move(noise), 10);
  }
  SaveRecording(frames, TSaveOptions(), folder_ + "/long.gif");
  {
    TGifExporter exporter(&owner_);
    AnswerModals([&] { exporter.Export(folder_ + "/long.gif"); }, {Name(Path("long.png"))});
    EXPECT_TRUE(exporter.Busy());
  }
  EXPECT_FALSE(fs::exists(folder_ + "/long.png"));
}

TEST_F(GifExporterTest, AFailureIsShownWhenTheExportEnds) {
  std::ofstream(folder_ + "/broken.gif") << "GIF89a broken";
  QString shown;
  AnswerModals(
      [&] {
        exporter_.Export(folder_ + "/broken.gif");
        WaitForTheExport();
      },
      {Name(Path("clip.webp")), [&](QWidget& modal) {
         auto* box = qobject_cast<QMessageBox*>(&modal);
         ASSERT_NE(box, nullptr);
         shown = box->text();
         box->accept();
       }});
  EXPECT_TRUE(shown.startsWith("The export failed:")) << shown.toStdString();
  ASSERT_FALSE(notes_.empty());
  EXPECT_EQ(notes_.back(), std::make_pair(QStringLiteral("The export of clip.webp failed"), false));
  EXPECT_FALSE(fs::exists(folder_ + "/clip.webp"));
}

TEST_F(GifExporterTest, TheFirstAsksInTheVideosFolderAndTheNextWhereTheLastWent) {
  // Not among the GIFs: the Gifs list would take an export for the current GIF.
  const fs::path videos = fs::path(std::getenv("HOME")) / "Videos";
  fs::create_directories(videos);
  QString first, second;
  AnswerModals([&] { exporter_.Export(folder_ + "/in.gif"); }, {Name("clip.webp", &first)});
  WaitForTheExport();
  EXPECT_EQ(first.toStdString(), videos.string());
  EXPECT_TRUE(fs::exists(videos / "clip.webp"));
  AnswerModals([&] { exporter_.Export(folder_ + "/in.gif"); }, {Name(Path("clip.png"))});
  WaitForTheExport();
  AnswerModals([&] { exporter_.Export(folder_ + "/in.gif"); }, {Name("again.png", &second)});
  WaitForTheExport();
  EXPECT_EQ(second.toStdString(), folder_);
  EXPECT_TRUE(fs::exists(folder_ + "/again.png"));
  fs::remove_all(videos);
}

}  // namespace
}  // namespace quillon::testing
