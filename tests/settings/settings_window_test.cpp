/*
 * Tests the window that shows the store's Optimization settings as check boxes, colour-reduction
 * radio buttons and a Timer line edit. The fixture builds the store and the window, runs
 * EnsureDefaultFile and HandleStartup, and after that the window holds the file's values without
 * being shown. Clicks and typing write to the store at once, and SaveRequest writes the file. The
 * Timer field accepts only integer text and keeps the caret when it refuses a key. Closing only
 * hides the window, and it sizes itself from its content.
 */
#include "settings/settings_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/qt_application.h"
#include "support/test_folder.h"

namespace quillon::testing {
namespace {

// Each test gets its own folder and settings file. The store and window live in unique pointers,
// so a test can rebuild them.
class SettingsWindowTest : public testing::QtApplicationTest {
 protected:
  // Builds the store and the window and runs the start-up steps on a file with this content
  // (none: the default file is written first, as at a first start).
  void Start(const std::string* content = nullptr) {
    // The content is written before the store exists, so EnsureDefaultFile finds a file and leaves
    // it as it is.
    if (content) std::ofstream(path_, std::ios::binary) << *content;
    store_ = std::make_unique<TSettingsStore>(path_);
    window_ = std::make_unique<TSettingsWindow>(*store_);
    store_->EnsureDefaultFile();
    window_->HandleStartup();
  }
  void Start(const std::string& content) { Start(&content); }

  template <typename Control>
  Control* Find(const QString& text) const {
    for (Control* control : window_->findChildren<Control*>())
      if (control->text() == text) return control;
    ADD_FAILURE() << "no control " << text.toStdString();
    return nullptr;
  }
  // Takes the window's first QLineEdit child as the Timer field.
  QLineEdit* TimerField() const { return window_->findChild<QLineEdit*>(); }
  int32_t Value(TSetting setting) const { return store_->Value(setting); }
  std::string FileText() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TestFolder folder_{"quillon_settings_window"};
  std::string path_ = (folder_ / "Setings.ini").string();
  std::unique_ptr<TSettingsStore> store_;
  std::unique_ptr<TSettingsWindow> window_;
};

// The default file checks all four flags and selects only Windows256, for ColorReduction 2.
// Start-up does not show the window.
TEST_F(SettingsWindowTest, DefaultFileIsShownAfterStartUp) {
  Start();
  for (const char* flag : {"Crop", "Merge", "Cleanup", "ColorMap"})
    EXPECT_TRUE(Find<QCheckBox>(flag)->isChecked()) << flag;
  for (QRadioButton* button : window_->findChildren<QRadioButton*>())
    EXPECT_EQ(button->isChecked(), button->text() == "Windows256") << button->text().toStdString();
  EXPECT_EQ(TimerField()->text(), "150");
  EXPECT_EQ(Value(TSetting::ColorReduction), 2);
  EXPECT_EQ(Value(TSetting::Timer), 150);
  EXPECT_FALSE(window_->isVisible());
}

TEST_F(SettingsWindowTest, NonZeroFlagsBecomeOneAndClicksStoreAtOnce) {
  // Any non-zero flag is shown checked and stored as 1, so Crop=3 and Cleanup=-1 both become 1.
  // Clicks change the store at once, and the Netscape button stores 6.
  Start("[Optimization]\r\nCrop=3\r\nMerge=0\r\nCleanup=-1\r\nColorMap=1\r\nTimer=150\r\n");
  EXPECT_TRUE(Find<QCheckBox>("Crop")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>("Merge")->isChecked());
  EXPECT_EQ(Value(TSetting::Crop), 1);
  EXPECT_EQ(Value(TSetting::Merge), 0);
  EXPECT_EQ(Value(TSetting::Cleanup), 1);

  QTest::mouseClick(Find<QCheckBox>("Crop"), Qt::LeftButton);
  QTest::mouseClick(Find<QCheckBox>("Merge"), Qt::LeftButton);
  EXPECT_EQ(Value(TSetting::Crop), 0);
  EXPECT_EQ(Value(TSetting::Merge), 1);
  QTest::mouseClick(Find<QRadioButton>("Netscape"), Qt::LeftButton);
  EXPECT_EQ(Value(TSetting::ColorReduction), 6);
}

TEST_F(SettingsWindowTest, ReductionModeOutsideTheListSelectsNothingAndIsWrittenBack) {
  // 12 matches no button, so none is checked and the value is kept and saved unchanged. Clicking
  // None then stores 0.
  Start("[Optimization]\r\nColorReduction=12\r\nTimer=150\r\n");
  for (QRadioButton* button : window_->findChildren<QRadioButton*>())
    EXPECT_FALSE(button->isChecked()) << button->text().toStdString();
  EXPECT_EQ(Value(TSetting::ColorReduction), 12);
  window_->SaveRequest();
  EXPECT_NE(FileText().find("ColorReduction=12\r\n"), std::string::npos) << FileText();

  QTest::mouseClick(Find<QRadioButton>("None"), Qt::LeftButton);
  EXPECT_TRUE(Find<QRadioButton>("None")->isChecked());
  EXPECT_EQ(Value(TSetting::ColorReduction), 0);
}

// Keys typed into the Timer field, then the text it shows and the value Timer holds.
struct TimerStep {
  std::string Keys;  // kSelectAll selects the whole text, '\b' is Backspace
  QString Text;
  int32_t Value;
};
// A control character that is never typed as text, so Type can treat it as select-all.
constexpr char kSelectAll = '\x01';
const std::string kRetype(1, kSelectAll);

// Sends each character as a separate key press, so the field checks the text after every key.
void Type(QLineEdit* field, const std::string& keys) {
  for (char key : keys) {
    if (key == kSelectAll)
      field->selectAll();
    else if (key == '\b')
      QTest::keyClick(field, Qt::Key_Backspace);
    else
      QTest::keyClicks(field, QString(QChar(key)));
  }
}

// Refused text puts back the previous text: a letter, or 'g' after "$ff". An emptied field shows
// "0" and a lone sign stays shown, but neither changes the stored value. "$" and "0x" start
// hexadecimal ("$ff" is 255, "0x10" is 16), a trailing blank is dropped, and values wrap at 32
// bits.
TEST_F(SettingsWindowTest, TimerFieldAcceptsIntegersOnly) {
  const struct {
    const char* Name;
    std::vector<TimerStep> Steps;
  } cases[] = {
      {"letter", {{"a", "150", 150}}},
      {"letters after a good edit", {{"\b", "15", 15}, {"xy", "15", 15}}},
      {"emptied", {{kRetype + "\b", "0", 150}, {"7", "07", 7}}},
      {"lone minus then digits", {{kRetype + "-", "-", 150}, {"25", "-25", -25}}},
      {"sign then letter", {{kRetype + "+", "+", 150}, {"q", "150", 150}}},
      {"plus", {{kRetype + "+40", "+40", 40}}},
      {"dollar hex", {{kRetype + "$", "$", 150}, {"ff", "$ff", 255}, {"g", "$ff", 255}}},
      {"upper-case hex", {{kRetype + "$FF", "$FF", 255}}},
      {"zero-x", {{kRetype + "0", "0", 0}, {"x", "0x", 0}, {"10", "0x10", 16}}},
      {"minus zero", {{kRetype + "-0", "-0", 0}}},
      {"blank", {{kRetype + "1 ", "1", 1}}},
      {"wraps at 32 bits", {{kRetype + "4294967297", "4294967297", 1}}},
      {"wraps to negative", {{kRetype + "2147483648", "2147483648", -2147483647 - 1}}},
  };
  Start();
  for (const auto& c : cases) {
    window_->Refresh();  // back to "150"
    for (const TimerStep& step : c.Steps) {
      Type(TimerField(), step.Keys);
      EXPECT_EQ(TimerField()->text(), step.Text) << c.Name;
      EXPECT_EQ(Value(TSetting::Timer), step.Value) << c.Name;
    }
    // Put back so that the next case's Refresh starts from "150".
    store_->SetValue(TSetting::Timer, 150);
  }
}

// The caret at 1 plus "1" gives "1150" with the caret at 2. The refused "z" puts back both the
// text and the caret.
TEST_F(SettingsWindowTest, RejectedTimerTextRestoresTheCaretToo) {
  Start();
  QLineEdit* field = TimerField();
  field->setCursorPosition(1);
  Type(field, "1");
  EXPECT_EQ(field->text(), "1150");
  EXPECT_EQ(field->cursorPosition(), 2);
  Type(field, "z");
  EXPECT_EQ(field->text(), "1150");
  EXPECT_EQ(field->cursorPosition(), 2);
  EXPECT_EQ(Value(TSetting::Timer), 1150);
}

// Closing only hides the window, and edits stay in the store, so reopening shows them. Showing it
// twice keeps one visible window, and Show(false) hides it.
TEST_F(SettingsWindowTest, ClosingOnlyHidesAndEditsSurviveReopening) {
  Start();
  window_->Show(true);
  EXPECT_TRUE(window_->isVisible());
  QTest::mouseClick(Find<QCheckBox>("Cleanup"), Qt::LeftButton);
  Type(TimerField(), kRetype + "100");
  window_->close();
  EXPECT_FALSE(window_->isVisible());
  window_->Show(true);
  window_->Show(true);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_FALSE(Find<QCheckBox>("Cleanup")->isChecked());
  EXPECT_EQ(TimerField()->text(), "100");
  window_->Show(false);
  EXPECT_FALSE(window_->isVisible());

  window_->SaveRequest();
  EXPECT_EQ(FileText(),
            "[Optimization]\r\nCrop=1\r\nMerge=1\r\nCleanup=0\r\nColorMap=1\r\n"
            "ColorReduction=2\r\nTimer=100\r\n");
}

// For each font, with extra-expanded stretch, the window must have a fixed size at least 305
// pixels wide, no minimise or maximise buttons, every button and label at least as wide as its
// size hint and inside its parent, and two groups that do not overlap.
TEST_F(SettingsWindowTest, WindowIsFixedSizeWithEveryCaptionInView) {
  // The desktop's usual font, and a much wider one: the window sizes itself from its content.
  const QFont desktop = QApplication::font();
  for (const char* family : {"DejaVu Sans", "DejaVu Sans Mono"}) {
    QFont font(QString::fromLatin1(family));
    font.setStretch(QFont::ExtraExpanded);
    QApplication::setFont(font);
    Start();
    EXPECT_EQ(window_->windowTitle(), "Seting");
    EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
    EXPECT_GE(window_->width(), 305);
    EXPECT_FALSE(window_->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(window_->windowFlags() & Qt::WindowMinimizeButtonHint);
    // Captions are not cut off, each control and group lies inside its parent, and the groups
    // do not overlap.
    for (QWidget* control : window_->findChildren<QWidget*>()) {
      const bool group = qobject_cast<QGroupBox*>(control);
      if (!group && !qobject_cast<QAbstractButton*>(control) && !qobject_cast<QLabel*>(control))
        continue;
      const std::string name = family + std::string(" ") + control->metaObject()->className() +
                               " " + control->property("text").toString().toStdString() +
                               control->property("title").toString().toStdString();
      if (!group) {
        EXPECT_GE(control->width(), control->sizeHint().width()) << name;
      }
      EXPECT_TRUE(control->parentWidget()->rect().contains(control->geometry())) << name;
    }
    const QList<QGroupBox*> groups = window_->findChildren<QGroupBox*>();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_FALSE(groups[0]->geometry().intersects(groups[1]->geometry())) << family;
    // Destroyed before the next Start, so each font gets a newly built window.
    window_.reset();
  }
  // Puts the desktop font back so later tests use the usual metrics.
  QApplication::setFont(desktop);
}

}  // namespace
}  // namespace quillon::testing
