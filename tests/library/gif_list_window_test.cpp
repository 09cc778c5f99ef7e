/*
 * Tests the GIF list window against a real Gifs folder under the test environment's program
 * folder: listing and selecting files, the info line, copying to the clipboard, deleting into the
 * desktop trash and the right-button menu. SetUp gives each test an empty Gifs folder, no trash
 * and an empty clipboard. It also makes a window whose load hook records each chosen path and
 * reports ten frames per choice made so far. The tests read the current file back through the
 * shared "fie_gif" value. TScopedVariable and TScopedWorkFolder swap HOME, XDG_DATA_HOME and the
 * working folder for one scope, so the trash tests can check where a trash gets made.
 */
#include "library/gif_list_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "answer_modals.h"
#include "library/gif_folder.h"
#include "qt_test_environment.h"
#include "shared/shared_values.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

// Gives an environment variable a value (none for nullptr) until the end of the scope.
class TScopedVariable {
 public:
  // The old value is kept before anything changes, so the destructor can restore it; a variable
  // that was unset is unset again at the end of the scope.
  TScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    // A nullptr value unsets the variable, so the default applies; with XDG_DATA_HOME unset, the
    // data folder is ~/.local/share.
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~TScopedVariable() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Works in a fresh, empty folder until the end of the scope: a trash made in the current folder
// shows there.
class TScopedWorkFolder {
 public:
  // before_ is read in the initializer, before the body changes the current folder, so the
  // destructor returns to where the test started.
  TScopedWorkFolder() : before_(fs::current_path()) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // Running inside this empty folder means a trash wrongly made relative to the current folder
    // would land here, and Empty() would then be false.
    fs::current_path(folder_);
  }
  ~TScopedWorkFolder() { fs::current_path(before_); }
  bool Empty() const { return fs::is_empty(folder_); }

 private:
  const fs::path folder_ = TQtTestEnvironment::Root() + "/work";
  const fs::path before_;
};

class GifListWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(gifs_);
    fs::create_directories(gifs_);
    fs::remove_all(TQtTestEnvironment::Trash());
    QGuiApplication::clipboard()->clear();
    // The load hook sets frames_ to ten times the number of choices so far, and the second hook
    // returns it: the first choice shows "Count - 10", the second "Count - 20". The last two hooks
    // are left null.
    window_ = std::make_unique<TGifListWindow>(
        nullptr, TGifListHooks{[this](const std::string& path) {
                                 chosen_.push_back(path);
                                 frames_ = int(chosen_.size()) * 10;
                               },
                               [this] { return frames_; }, nullptr, nullptr});
  }

  // Writes `bytes` copies of `fill` and returns the full path; gifs_ ends in "/", so the name is
  // appended as it is.
  std::string Write(const std::string& name, size_t bytes, char fill = 'x') {
    std::ofstream(gifs_ + name, std::ios::binary) << std::string(bytes, fill);
    return gifs_ + name;
  }

  QStringList Items() const {
    QStringList items;
    for (int i = 0; i < window_->List()->count(); ++i) items << window_->List()->item(i)->text();
    return items;
  }

  std::string CurrentGif() const { return SharedValue("fie_gif").AsText(); }

  const std::string gifs_ = TQtTestEnvironment::ProgramFolder() + "Gifs/";
  std::vector<std::string> chosen_;
  int frames_ = 0;
  std::unique_ptr<TGifListWindow> window_;
};

TEST_F(GifListWindowTest, StartsHiddenWithItsTitleAndMenu) {
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(window_->windowTitle(), "Gifs list");
  EXPECT_EQ(window_->frameGeometry().topLeft(), QPoint(35, 105));
  const auto menus = window_->findChildren<QMenu*>();
  ASSERT_EQ(menus.size(), 1);
  const auto actions = menus.first()->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[0]->text(), "Copy gif file to cliboard");
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_EQ(actions[2]->text(), "Delete gif file");
}

TEST_F(GifListWindowTest, OpenListListsFilesAndSelectsTheLast) {
  Write("b.gif", 1536);
  Write("a.gif", 100);
  Write("c.gif", 2048);
  Write("notes.txt", 1152);
  fs::create_directory(gifs_ + "sub");

  // The list holds every entry that is not a folder, in name order, including notes.txt but not
  // sub, and the last row is selected and loaded.
  window_->HandleMainMenu(TGifListWindow::kOpenList);

  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(Items(), QStringList({"a.gif", "b.gif", "c.gif", "notes.txt"}));
  EXPECT_EQ(window_->List()->currentRow(), 3);
  EXPECT_EQ(CurrentGif(), gifs_ + "notes.txt");
  EXPECT_EQ(chosen_, std::vector<std::string>{gifs_ + "notes.txt"});
  // The frame count is read after the main window has handled the choice.
  EXPECT_EQ(window_->InfoText(), "Count - 10   Size - 1.12 Kb ");

  // Choosing a row also loads it: this is the second choice, so the count is 20, and 1536 bytes
  // shows as 1.5 Kb.
  window_->List()->setCurrentRow(1);
  EXPECT_EQ(CurrentGif(), gifs_ + "b.gif");
  EXPECT_EQ(chosen_.back(), gifs_ + "b.gif");
  EXPECT_EQ(window_->InfoText(), "Count - 20   Size - 1.5 Kb ");

  // Opening again while visible rebuilds and selects the last item once more.
  Write("d.gif", 1048576);
  // Three choices in all: the first open, row 1, then this reopen, which selects notes.txt again.
  window_->HandleMainMenu(TGifListWindow::kOpenList);
  EXPECT_EQ(Items().size(), 5);
  EXPECT_EQ(CurrentGif(), gifs_ + "notes.txt");
  EXPECT_EQ(chosen_.size(), 3u);
}

TEST_F(GifListWindowTest, VanishedFileShowsZeroBytes) {
  Write("a.gif", 5000);
  // The file is listed while it exists, then removed, so selecting it finds nothing: its size
  // shows as 0 Byte, and the count comes from the hook on the second choice.
  window_->RebuildList();
  fs::remove(gifs_ + "a.gif");
  window_->SelectFile("a.gif");
  EXPECT_EQ(window_->InfoText(), "Count - 20   Size - 0 Byte ");
}

TEST_F(GifListWindowTest, EmptyOrMissingFolderNamesTheFolderAndActionsDoNothing) {
  // The same checks run for an empty folder and then for a missing one. chosen_ is cleared each
  // time, so the single choice of the folder path itself gives "Count - 10".
  for (const bool missing : {false, true}) {
    if (missing) fs::remove_all(gifs_);
    chosen_.clear();
    QGuiApplication::clipboard()->setText("before");
    window_->RebuildList();
    EXPECT_EQ(window_->List()->count(), 0);
    EXPECT_EQ(CurrentGif(), gifs_);
    EXPECT_EQ(chosen_, std::vector<std::string>{gifs_});
    EXPECT_EQ(window_->InfoText(), "Count - 10   Size - 0 Byte ");
    window_->CopyCurrentGif();
    window_->HandleMainMenu(TGifListWindow::kCopyGif);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    window_->DeleteCurrentGif();
    // Deleting with no file selected must not remove the Gifs folder itself: it exists afterwards
    // exactly when it existed before.
    EXPECT_EQ(fs::exists(gifs_), !missing);
    EXPECT_FALSE(fs::exists(TQtTestEnvironment::Trash() + "/files"));
  }
}

TEST_F(GifListWindowTest, DeleteMovesTheCurrentGifToTheTrashAndSelectsTheNewLast) {
  Write("a.gif", 10);
  Write("b.gif", 20);
  // Spaces, a semicolon and "$(x)" in the name check that the path is used literally throughout
  // the move to the trash.
  Write("c gif; $(x).gif", 30, 'c');
  window_->RebuildList();
  ASSERT_EQ(CurrentGif(), gifs_ + "c gif; $(x).gif");

  window_->DeleteCurrentGif();

  EXPECT_EQ(Items(), QStringList({"a.gif", "b.gif"}));
  // After the last of three files goes, the list is rebuilt and the new last row, b.gif at row 1,
  // is selected and loaded as the second choice.
  EXPECT_EQ(window_->List()->currentRow(), 1);
  EXPECT_EQ(CurrentGif(), gifs_ + "b.gif");
  EXPECT_EQ(window_->InfoText(), "Count - 20   Size - 20 Byte ");
  const std::string trash = TQtTestEnvironment::Trash();
  EXPECT_FALSE(fs::exists(gifs_ + "c gif; $(x).gif"));
  std::ifstream trashed(trash + "/files/c gif; $(x).gif", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(trashed), {}), std::string(30, 'c'));
  std::ifstream info(trash + "/info/c gif; $(x).gif.trashinfo");
  std::string header, pathLine;
  std::getline(info, header);
  std::getline(info, pathLine);
  EXPECT_EQ(header, "[Trash Info]");
  // The Path line of a trashinfo file may be percent-encoded, so it is decoded before the
  // comparison.
  EXPECT_EQ(QUrl::fromPercentEncoding(QByteArray::fromStdString(pathLine)).toStdString(),
            "Path=" + gifs_ + "c gif; $(x).gif");
  const std::string infoText(std::istreambuf_iterator<char>(info), {});
  EXPECT_NE(infoText.find("DeletionDate="), std::string::npos);
}

// A fresh home has no trash yet: it is made where the desktop looks for it, private to the user.
TEST_F(GifListWindowTest, DeleteMakesTheHomeTrashOfAFreshHome) {
  const std::string fresh = TQtTestEnvironment::Root() + "/fresh";
  struct Case {
    std::string Home;
    std::optional<std::string> DataHome;  // XDG_DATA_HOME; unset: ~/.local/share
    std::string MadeFrom;                 // the first folder made
  };
  // In the first case XDG_DATA_HOME is unset, so the trash goes under home/.local/share and .local
  // is the first folder made. In the second case only fresh/data is new, under the data home it
  // names.
  const Case cases[] = {
      {fresh + "/home", std::nullopt, fresh + "/home/.local"},
      {TQtTestEnvironment::Root() + "/home", fresh + "/data/share", fresh + "/data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.MadeFrom);
    fs::remove_all(fresh);
    fs::create_directories(c.Home);
    const TScopedVariable home("HOME", c.Home.c_str());
    const TScopedVariable dataHome("XDG_DATA_HOME", c.DataHome ? c.DataHome->c_str() : nullptr);
    const TScopedWorkFolder work;
    Write("a.gif", 10, 'a');
    window_->RebuildList();

    window_->DeleteCurrentGif();

    EXPECT_FALSE(fs::exists(gifs_ + "a.gif"));
    const std::string trash = c.DataHome.value_or(c.Home + "/.local/share") + "/Trash";
    std::ifstream trashed(trash + "/files/a.gif", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(trashed), {}), std::string(10, 'a'));
    EXPECT_TRUE(fs::is_regular_file(trash + "/info/a.gif.trashinfo"));
    // The loop walks up from Trash/files to MadeFrom, and each folder on the way must be
    // owner-only (rwx for the owner). In the first case that is files, Trash, share and .local,
    // stopping at home.
    for (fs::path folder = trash + "/files"; folder != fs::path(c.MadeFrom).parent_path();
         folder = folder.parent_path())
      EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
    // A trash made relative to the working folder would show up in this folder.
    EXPECT_TRUE(work.Empty()) << "a trash in the current folder";
  }
}

TEST_F(GifListWindowTest, DeleteKeepsTheFileAndSaysSoWhenNoTrashCanBeMade) {
  const std::string notAFolder = TQtTestEnvironment::Root() + "/not a folder";
  std::ofstream(notAFolder) << "x";
  // The data home lies under a regular file, so no trash folder can be created there.
  const TScopedVariable dataHome("XDG_DATA_HOME", (notAFolder + "/share").c_str());
  const TScopedWorkFolder work;
  Write("a.gif", 10);
  window_->RebuildList();

  QString message;
  AnswerModals([&] { window_->DeleteCurrentGif(); }, {[&](QWidget& modal) {
                 auto* box = qobject_cast<QMessageBox*>(&modal);
                 ASSERT_NE(box, nullptr);
                 message = box->text();
                 box->accept();
               }});

  EXPECT_TRUE(fs::exists(gifs_ + "a.gif"));
  EXPECT_EQ(Items(), QStringList({"a.gif"}));
  // The message names both the file that stayed and the trash path that could not be made.
  EXPECT_TRUE(message.contains(QString::fromStdString(gifs_ + "a.gif"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QString::fromStdString(notAFolder + "/share/Trash")))
      << message.toStdString();
  EXPECT_TRUE(work.Empty());
  fs::remove(notAFolder);
}

TEST_F(GifListWindowTest, DeleteLeavesAnythingOutsideTheGifsFolderAlone) {
  const std::string outside = TQtTestEnvironment::ProgramFolder() + "Setings.ini";
  std::ofstream(outside) << "x";
  fs::create_directory(gifs_ + "sub");
  std::ofstream(gifs_ + "sub/a.gif") << "x";
  fs::create_symlink(outside, gifs_ + "link.gif");
  // Each path is either outside the Gifs folder, nested in a subfolder, the subfolder itself, or a
  // ".." path that leads back out; none of them may be trashed.
  for (const std::string& path :
       {outside, gifs_ + "sub/a.gif", gifs_ + "sub", gifs_ + "../Setings.ini"}) {
    SharedValue("fie_gif").Set(path);
    window_->DeleteCurrentGif();
  }
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(gifs_ + "sub/a.gif"));
  EXPECT_FALSE(fs::exists(TQtTestEnvironment::Trash() + "/files"));
  // The link is the list's last item but not a regular file: it stays too.
  EXPECT_EQ(CurrentGif(), gifs_ + "link.gif");
  window_->DeleteCurrentGif();
  EXPECT_TRUE(fs::is_symlink(gifs_ + "link.gif"));
}

TEST_F(GifListWindowTest, CopyPutsAFileObjectOnTheClipboard) {
  // The space and the non-ASCII character are percent-encoded in the URI, the character as its
  // UTF-8 bytes, while the plain text keeps the path unchanged.
  const std::string path = Write("rec 16_12_2026 №1.gif", 10);
  window_->RebuildList();
  // Way 0 calls the copy directly and way 1 goes through the main menu number; both must put the
  // same data on the clipboard.
  for (const int way : {0, 1}) {
    QGuiApplication::clipboard()->clear();
    if (way == 0)
      window_->CopyCurrentGif();
    else
      window_->HandleMainMenu(TGifListWindow::kCopyGif);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QByteArray uri =
        "file://" + QByteArray::fromStdString(gifs_) + "rec%2016_12_2026%20%E2%84%961.gif";
    // uri-list lines end in CRLF. The GNOME entry starts with "copy" on its own line. A KDE
    // cut-selection of "0" marks the data as a copy, not a cut.
    EXPECT_EQ(data->data("text/uri-list"), uri + "\r\n");
    EXPECT_EQ(data->data("x-special/gnome-copied-files"), "copy\n" + uri);
    EXPECT_EQ(data->data("application/x-kde-cutselection"), "0");
    EXPECT_EQ(data->text().toStdString(), path);
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls().first().toLocalFile().toStdString(), path);
  }
}

TEST_F(GifListWindowTest, CopyOffersTheBytesAsAnImageOnlyForAGif) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    bool AsImage;
  };
  // A .gif file holding GIF bytes also gets an image/gif entry carrying those exact bytes; the
  // .mp4 gets only the file URL.
  for (const TCase& c :
       {TCase{"a.gif", "GIF89a\x01\x00\x01\x00", true}, TCase{"b.mp4",
                                                              std::string("\0\0\0\x18"
                                                                          "ftypisom",
                                                                          12),
                                                              false}}) {
    // The folder is recreated for each case, so that case's file is the only item and the one
    // selected.
    fs::remove_all(gifs_);
    fs::create_directories(gifs_);
    std::ofstream(gifs_ + c.Name, std::ios::binary) << c.Bytes;
    window_->RebuildList();
    window_->CopyCurrentGif();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->hasFormat("image/gif"), c.AsImage) << c.Name;
    if (c.AsImage) {
      EXPECT_EQ(data->data("image/gif").toStdString(), c.Bytes);
    }
    EXPECT_EQ(data->urls().size(), 1) << c.Name;
  }
}

TEST_F(GifListWindowTest, RightButtonOverTheListOpensTheMenu) {
  Write("a.gif", 10);
  window_->OpenList();
  // Mouse events are only sent after the window is exposed, so they reach a mapped window.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QMenu* menu = window_->findChild<QMenu*>();
  QWidget* viewport = window_->List()->viewport();
  const QPoint inside(viewport->width() / 2, viewport->height() - 5);
  // Left and middle clicks over the list must not open the menu.
  for (const Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
    QTest::mouseClick(viewport->window()->windowHandle(), button, {},
                      viewport->mapTo(window_.get(), inside));
    EXPECT_FALSE(menu->isVisible());
  }
  // The menu must appear on the right press alone; the release is only sent after the menu is
  // hidden.
  QTest::mousePress(window_->windowHandle(), Qt::RightButton, {},
                    viewport->mapTo(window_.get(), inside));
  EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
  menu->hide();
  QTest::mouseRelease(window_->windowHandle(), Qt::RightButton, {},
                      viewport->mapTo(window_.get(), inside));
}

// The menu acts on the current file, not on the row the right press was over.
TEST_F(GifListWindowTest, RightPressOnAnotherRowKeepsTheCurrentFile) {
  const std::string first = Write("a.gif", 10), last = Write("b.gif", 20);
  window_->OpenList();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  ASSERT_EQ(CurrentGif(), last);
  // The number of loads so far, to check that the right press over row 0 loaded nothing.
  const size_t chosen = chosen_.size();
  QListWidget* list = window_->List();
  const QPoint onFirst =
      list->viewport()->mapTo(window_.get(), list->visualItemRect(list->item(0)).center());
  QTest::mousePress(window_->windowHandle(), Qt::RightButton, {}, onFirst);
  QMenu* menu = window_->findChild<QMenu*>();
  EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
  menu->hide();
  QTest::mouseRelease(window_->windowHandle(), Qt::RightButton, {}, onFirst);
  EXPECT_EQ(CurrentGif(), last);
  EXPECT_EQ(chosen_.size(), chosen) << "the row under the pointer was loaded";
  EXPECT_EQ(list->currentRow(), 1);

  // Delete acts on b.gif, the current file, so a.gif under the pointer stays.
  menu->actions().back()->trigger();  // "Delete gif file"
  EXPECT_TRUE(fs::exists(first));
  EXPECT_FALSE(fs::exists(last));
}

TEST_F(GifListWindowTest, OtherMenuNumbersDoNothing) {
  Write("a.gif", 10);
  // Numbers outside the window's own menu constants are ignored: the window stays hidden and
  // nothing is loaded.
  for (const int item : {-1, 3, 100}) window_->HandleMainMenu(item);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_TRUE(chosen_.empty());
}

}  // namespace
}  // namespace quillon::testing
