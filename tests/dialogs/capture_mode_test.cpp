/*
 * Drives the capture mode dialog as a user would and checks what it hands back. Run shows the
 * dialog modally on values_, performs the test's clicks inside its event loop and returns the
 * dialog's result. The tests then look at values_, which OK fills and Cancel leaves alone.
 * Messages go to a recording port, so a refused entry can be checked without a box to answer. The
 * last test calls the up-down arithmetic directly, with no dialog.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dialog_test_support.h"
#include "dialogs/qt/capture_mode_setting_dlg.h"
#include "support/recording_message_port.h"

namespace lumora {
namespace {

using lumora::testing::Control;
using lumora::testing::RunModal;
using Dlg = CaptureModeSettingDlg;

// GoogleTest builds a new fixture for each test, so changes to values_ and messages_ do not carry
// over; a loop inside one test has to reset them itself.
class CaptureModeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { lumora::testing::App(); }
  int Run(std::function<void(QDialog&)> act) {
    return RunModal([&] { return RunCaptureModeDialog(values_, messages_, nullptr); },
                    std::move(act));
  }
  // In order: the check box (1 is on), the choice (1 is the seek radio, 2 the capture-only one)
  // and the step.
  CaptureModeValues values_{1, 0, 3};
  lumora::testing::RecordingMessagePort messages_;
};

TEST_F(CaptureModeTest, OkCopiesTheChoiceBackWithTheStepInRange) {
  struct Case {
    std::string typed;
    std::uint32_t kept;
  };
  // The step is brought into 1 to 1000 instead of being refused: "0" becomes 1 and "5000" becomes
  // 1000. Blanks around the number are accepted.
  const Case cases[] = {{"7", 7}, {"0", 1}, {"5000", 1000}, {"1000", 1000}, {" 12 ", 12}};
  for (const Case& c : cases) {
    // The previous pass left the box off. Without this reset the click below would turn it on
    // again and the first value would come back as 1.
    values_ = {1, 0, 3};
    const int result = Run([&](QDialog& dialog) {
      Control<QRadioButton>(dialog, Dlg::kCaptureOnlyRadio)->click();
      Control<QLineEdit>(dialog, Dlg::kStep)->setText(QString::fromStdString(c.typed));
      Control<QCheckBox>(dialog, Dlg::kCheck)->click();  // off: the choices stay as set
      Control<QPushButton>(dialog, Dlg::kOk)->click();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(values_, (CaptureModeValues{0, 2, c.kept})) << c.typed;
  }
  AppSettings settings;
  // values_ still holds the result of the last case, " 12 ", hence the step of 12 below.
  StoreCaptureMode(values_, settings);
  EXPECT_EQ(settings.cap_mode_fix, 0);
  EXPECT_EQ(settings.capture_mode, 2);
  EXPECT_EQ(settings.frame_step, 12);
}

TEST_F(CaptureModeTest, CancelCopiesNothing) {
  const int result = Run([&](QDialog& dialog) {
    Control<QRadioButton>(dialog, Dlg::kSeekRadio)->click();
    Control<QLineEdit>(dialog, Dlg::kStep)->setText("9");
    Control<QPushButton>(dialog, Dlg::kCancel)->click();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(values_, (CaptureModeValues{1, 0, 3}));
}

TEST_F(CaptureModeTest, CheckBoxOffDisablesTheChoicesWhichKeepTheirValues) {
  values_ = {0, 1, 25};
  // Each flag starts as the opposite of what is expected, so the test fails if the actions never
  // ran.
  bool radio_enabled = true, step_enabled = true, up_down_enabled = true;
  bool seek_checked = false;
  QString step;
  Run([&](QDialog& dialog) {
    radio_enabled = Control<QRadioButton>(dialog, Dlg::kSeekRadio)->isEnabled();
    seek_checked = Control<QRadioButton>(dialog, Dlg::kSeekRadio)->isChecked();
    step_enabled = Control<QLineEdit>(dialog, Dlg::kStep)->isEnabled();
    up_down_enabled = Control<QWidget>(dialog, Dlg::kUpDown)->isEnabled();
    step = Control<QLineEdit>(dialog, Dlg::kStep)->text();
    // Turning the box on must enable the choices at once, while the dialog is still open.
    Control<QCheckBox>(dialog, Dlg::kCheck)->click();
    EXPECT_TRUE(Control<QRadioButton>(dialog, Dlg::kSeekRadio)->isEnabled());
    Control<QPushButton>(dialog, Dlg::kCancel)->click();
  });
  EXPECT_FALSE(radio_enabled);
  EXPECT_FALSE(step_enabled);
  EXPECT_FALSE(up_down_enabled);
  EXPECT_TRUE(seek_checked);
  EXPECT_EQ(step, "25");
}

// The message does not stop the check box: the choices follow its new state all the same.
TEST_F(CaptureModeTest, LettersInTheStepKeepTheDialogOpenWithAMessage) {
  bool open_after_ok = false;
  std::vector<std::vector<bool>> enabled;  // after each click: box, radios, edit, up-down
  Run([&](QDialog& dialog) {
    // Records one row of six flags: whether the box is checked, then whether each of the five
    // controls is enabled.
    const auto look = [&] {
      std::vector<bool> seen{Control<QCheckBox>(dialog, Dlg::kCheck)->isChecked()};
      for (const int id :
           {Dlg::kStepRadio, Dlg::kSeekRadio, Dlg::kCaptureOnlyRadio, Dlg::kStep, Dlg::kUpDown})
        seen.push_back(Control<QWidget>(dialog, id)->isEnabled());
      enabled.push_back(seen);
    };
    Control<QLineEdit>(dialog, Dlg::kStep)->setText("abc");
    Control<QPushButton>(dialog, Dlg::kOk)->click();
    open_after_ok = dialog.isVisible();
    // The box starts on, so this click turns it off and the next one turns it on: the first row is
    // all false, the second all true.
    Control<QCheckBox>(dialog, Dlg::kCheck)->click();
    look();
    Control<QCheckBox>(dialog, Dlg::kCheck)->click();
    look();
    Control<QPushButton>(dialog, Dlg::kCancel)->click();
  });
  EXPECT_TRUE(open_after_ok);
  // Stops the test here if a row is missing, since the next lines index into the vector.
  ASSERT_EQ(enabled.size(), 2u);
  EXPECT_EQ(enabled[0], std::vector<bool>(6, false));
  EXPECT_EQ(enabled[1], std::vector<bool>(6, true));
  ASSERT_EQ(messages_.shown.size(), 3u);  // OK and the two check box clicks
  EXPECT_EQ(messages_.shown[0].text, "0 から 4294967295 までの整数を入力してください。");
  EXPECT_EQ(values_, (CaptureModeValues{1, 0, 3}));
}

TEST(CaptureModeStep, UpDownStaysInItsRange) {
  // At the lower end a step down stays at 1. "5000" less one is still above the range and gives
  // 1000, and "x", which is no number, steps up to 2 just as "1" does.
  EXPECT_EQ(CaptureModeSetting::Stepped("1", -1), 1u);
  EXPECT_EQ(CaptureModeSetting::Stepped("1", 1), 2u);
  EXPECT_EQ(CaptureModeSetting::Stepped("1000", 1), 1000u);
  EXPECT_EQ(CaptureModeSetting::Stepped("5000", -1), 1000u);
  EXPECT_EQ(CaptureModeSetting::Stepped("x", 1), 2u);
}

}  // namespace
}  // namespace lumora
