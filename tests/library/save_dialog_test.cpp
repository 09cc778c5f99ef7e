/*
 * Drives the frame exporter's save dialog as a user would. Each test calls ExportFrame inside
 * AnswerModals, whose callbacks get each modal widget in turn and type into it, click it or
 * dismiss it. The fixture makes a fresh dialog-start folder under the test root the working
 * directory, where the dialog is expected to open, and restores the old one afterwards. The frame
 * is an 8x6 bitmap with one red pixel, handed to the exporter through a lambda. Saved files are
 * checked by their leading signature bytes, not decoded.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "answer_modals.h"
#include "library/frame_exporter.h"
#include "qt_test_environment.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

// EXPECT rather than ASSERT, because googletest's ASSERT macros only work in functions returning
// void.
QFileDialog& AsDialog(QWidget& modal) {
  auto* dialog = qobject_cast<QFileDialog*>(&modal);
  EXPECT_NE(dialog, nullptr);
  return *dialog;
}

// Chooses the file type as a person would, with the keyboard on the type list.
void ChooseType(QFileDialog& dialog, const QString& filter) {
  auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_NE(types, nullptr);
  types->setFocus();
  // Presses Down until the text matches or the last entry is reached, so a missing filter ends the
  // loop and fails the assert. From Bmp, png takes three presses.
  while (types->currentText() != filter && types->currentIndex() < types->count() - 1)
    QTest::keyClick(types, Qt::Key_Down);
  // The ASSERT returns only from ChooseType; the caller's callback goes on.
  ASSERT_EQ(types->currentText(), filter);
}

QLineEdit& NameField(QFileDialog& dialog) {
  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  EXPECT_NE(name, nullptr);
  return *name;
}

// A file shorter than four bytes, or a missing one, leaves null bytes in the tail.
std::string Magic(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes(4, '\0');
  file.read(bytes.data(), 4);
  return bytes;
}

class SaveDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = TQtTestEnvironment::Root() + "/dialog-start";
    fs::remove_all(start_);
    fs::create_directories(start_ + "/other");
    previous_ = fs::current_path();
    // The test expects the first dialog to open in the working directory.
    fs::current_path(start_);
    frame_.SetPixelColor(1, 1, TRgb{255, 0, 0});
  }
  // Restored so later tests do not run inside a folder under the root.
  void TearDown() override { fs::current_path(previous_); }

  std::string start_;
  fs::path previous_;
  TBitmap frame_{8, 6};
  QWidget owner_;
  // Members are built in declaration order, so frame_ and owner_ exist first. The lambda returns a
  // copy of frame_ at each export, so the later SetSize reaches the second save.
  TFrameExporter exporter_{&owner_, [this] { return frame_; }};
};

TEST_F(SaveDialogTest, RemembersTypeAndFolderAndCompletesBareNames) {
  AnswerModals([&] { exporter_.ExportFrame(); }, {[&](QWidget& modal) {
                 QFileDialog& dialog = AsDialog(modal);
                 EXPECT_EQ(dialog.windowTitle(), "Save file");
                 EXPECT_EQ(dialog.nameFilters(), QStringList({"Bmp (*.bmp)", "Gif (*.gif)",
                                                              "jpg (*.jpg)", "png (*.png)"}));
                 EXPECT_EQ(dialog.selectedNameFilter(), "Bmp (*.bmp)");
                 EXPECT_EQ(dialog.directory().absolutePath(), QString::fromStdString(start_));
                 EXPECT_EQ(NameField(dialog).text(), "");
                 ChooseType(dialog, "png (*.png)");
                 // A relative name with a folder and no extension; the expected file shows that
                 // the chosen type's extension is added.
                 NameField(dialog).setText("other/shot");
                 QTest::keyClick(&NameField(dialog), Qt::Key_Return);
               }});
  // The PNG file signature.
  EXPECT_EQ(Magic(start_ + "/other/shot.png"), "\x89PNG");
  EXPECT_EQ(exporter_.FormatIndex(), 4);

  // The next export starts in the folder of the last save, with the type chosen last and an
  // empty name; an existing file is only replaced after a yes.
  const auto size = fs::file_size(start_ + "/other/shot.png");
  // A 40x40 frame would make a file of another size, so the unchanged size shows the No kept the
  // old file.
  frame_.SetSize(40, 40);
  AnswerModals(
      [&] { exporter_.ExportFrame(); },
      {[&](QWidget& modal) {
         QFileDialog& dialog = AsDialog(modal);
         EXPECT_EQ(dialog.directory().absolutePath(), QString::fromStdString(start_ + "/other"));
         EXPECT_EQ(dialog.selectedNameFilter(), "png (*.png)");
         EXPECT_EQ(NameField(dialog).text(), "");
         NameField(dialog).setText("shot");
         QTest::keyClick(&NameField(dialog), Qt::Key_Return);
       },
       [&](QWidget& modal) {
         auto* question = qobject_cast<QMessageBox*>(&modal);
         ASSERT_NE(question, nullptr);
         question->button(QMessageBox::No)->click();
         // After the No, the test expects a file dialog to be modal again. Rejecting it 50 ms
         // later, outside this callback, ends the export without a third answer.
         QTimer::singleShot(50, [] {
           if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
             dialog->reject();
         });
       }});
  EXPECT_EQ(fs::file_size(start_ + "/other/shot.png"), size);
  // The dialog's folder changes did not move the process's working directory.
  EXPECT_EQ(fs::current_path(), fs::path(start_));
}

TEST_F(SaveDialogTest, CancelWritesNothingAndKeepsTheFormat) {
  exporter_.SelectFormat("a.jpg");
  AnswerModals([&] { exporter_.ExportFrame(); }, {[&](QWidget& modal) {
                 QFileDialog& dialog = AsDialog(modal);
                 NameField(dialog).setText("frame.png");
                 // Rejected with a name typed, so nothing may be written.
                 dialog.reject();
               }});
  EXPECT_EQ(exporter_.FormatIndex(), 1);
  EXPECT_TRUE(fs::is_empty(start_ + "/other"));
  EXPECT_FALSE(fs::exists(start_ + "/frame.png"));
}

TEST_F(SaveDialogTest, TypedExtensionDecidesOverTheChosenType) {
  AnswerModals([&] { exporter_.ExportFrame(); }, {[&](QWidget& modal) {
                 QFileDialog& dialog = AsDialog(modal);
                 ChooseType(dialog, "png (*.png)");
                 NameField(dialog).setText("frame.bmp");
                 QTest::keyClick(&NameField(dialog), Qt::Key_Return);
               }});
  // The BMP signature, although the png filter was chosen.
  EXPECT_EQ(Magic(start_ + "/frame.bmp").substr(0, 2), "BM");
  EXPECT_FALSE(fs::exists(start_ + "/frame.bmp.png"));
}

}  // namespace
}  // namespace quillon::testing
