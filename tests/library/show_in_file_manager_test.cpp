#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QFile>
#include <QObject>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "library/file_actions.h"
#include "qt_test_environment.h"

namespace quillon::testing {

// Stands in for the desktop's file manager on the test's private session bus.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  // One entry per ShowItems call, holding the URIs it was given.
  QList<QStringList> Calls;

 public slots:
  void ShowItems(const QStringList& uris, const QString& /*startupId*/) { Calls << uris; }
};

namespace {

namespace fs = std::filesystem;

class ShowInFileManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (TQtTestEnvironment::BusAddress().empty()) GTEST_SKIP() << "dbus-daemon is missing";
    // Removes calls logged by earlier tests.
    fs::remove(TQtTestEnvironment::XdgOpenLog());
    // Quotes, a semicolon and $(...) would be split apart or run by a shell that saw this name.
    folder_ = TQtTestEnvironment::ProgramFolder() + "Gifs/odd; $(name) 'x'/";
    fs::create_directories(folder_);
    path_ = folder_ + "16_12_2026 10_00.gif";
    std::ofstream(path_) << "GIF89a";
    mainWindow_.show();
    // The window must be exposed before minimising it can be observed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow_));
  }

  // The argument lists the fake xdg-open was started with.
  std::vector<std::vector<std::string>> XdgOpenCalls() const {
    // Starts with one open list; each "--" closes it and opens the next, and pop_back drops the
    // one left open after the last "--". A log "a\n--\n" gives [[a],[]] and then [[a]]; an empty
    // log gives [].
    std::vector<std::vector<std::string>> calls(1);
    std::ifstream log(TQtTestEnvironment::XdgOpenLog());
    for (std::string line; std::getline(log, line);) {
      if (line == "--")
        calls.emplace_back();
      else
        calls.back().push_back(line);
    }
    calls.pop_back();
    return calls;
  }

  std::string folder_;
  std::string path_;
  QWidget mainWindow_;
};

TEST_F(ShowInFileManagerTest, AsksTheFileManagerToShowTheFile) {
  // A second, named connection owns the service, as a separate file manager process would.
  QDBusConnection bus = QDBusConnection::connectToBus(
      QString::fromStdString(TQtTestEnvironment::BusAddress()), QStringLiteral("file-manager"));
  FakeFileManager fileManager;
  ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                 QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

  ShowInExplorer(path_, &mainWindow_);

  EXPECT_TRUE(mainWindow_.isMinimized());
  // Polls for up to 5 s while processing events, since the D-Bus call is delivered through the
  // event loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fileManager.Calls.isEmpty(); }, 5000));
  ASSERT_EQ(fileManager.Calls.size(), 1);
  ASSERT_EQ(fileManager.Calls.first().size(), 1);
  EXPECT_EQ(QUrl(fileManager.Calls.first().first()).toLocalFile().toStdString(), path_);
  // Gives a late xdg-open fallback time to log before checking that none happened.
  QTest::qWait(200);
  EXPECT_TRUE(XdgOpenCalls().empty());

  bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
  // Frees the service name and connection so later tests in this process see no file manager.
  QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
}

TEST_F(ShowInFileManagerTest, WithoutAFileManagerServiceOpensTheFolder) {
  // No service owns the name and the bus activates nothing, so only the xdg-open fallback can
  // answer.
  ShowInExplorer(path_, &mainWindow_);

  EXPECT_TRUE(mainWindow_.isMinimized());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !XdgOpenCalls().empty(); }, 5000));
  // One argument, exactly the folder: no shell took the quotes, semicolon or $(...) apart.
  std::string folder = folder_;
  // Drops the trailing slash that folder_ was built with.
  folder.pop_back();
  EXPECT_EQ(XdgOpenCalls(), (std::vector<std::vector<std::string>>{{folder}}));
}

TEST_F(ShowInFileManagerTest, EmptyPathDoesNothing) {
  ShowInExplorer("", &mainWindow_);
  QTest::qWait(200);
  EXPECT_FALSE(mainWindow_.isMinimized());
  EXPECT_TRUE(XdgOpenCalls().empty());
}

}  // namespace
}  // namespace quillon::testing

#include "show_in_file_manager_test.moc"
