/*
 * Drives the board-selection dialog and the about dialog as real Qt widgets and checks their
 * contents, results and language. Each modal run queues its actions first and then enters the
 * dialog's own event loop, so the clicks take the same path as a user's. Controls are found by
 * object name, and error messages go to a recording port instead of a box on screen. The last two
 * tests switch process-wide text state and check that both languages appear in turn. A
 * QApplication has to exist before the first widget is built.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "lumora_version.h"
#include "resources/resource_module.h"
#include "shell/qt/about_dlg.h"
#include "shell/qt/brd_no_input_dlg.h"
#include "shell/qt/qt_startup_ports.h"
#include "support/recording_message_port.h"

namespace lumora {
namespace {

// Built on the first call and shared by all tests, since Qt allows one application object per
// process. The arguments are static too, because QApplication keeps referring to argc and argv for
// its whole life.
QApplication& App() {
  static int argc = 1;
  static char name[] = "shell_dialog_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// The object name is the control's number in decimal, so id 1013 finds the child named "1013". The
// result is null if no child of type T has that name, and callers use it unchecked.
template <typename T>
T* Control(QWidget& dialog, int id) {
  return dialog.findChild<T*>(QString::number(id));
}

// Runs the dialog modally; `act` runs inside its event loop, as a user would.
int RunWith(QDialog& dialog, std::function<void()> act) {
  // The timer is queued before exec() but can fire only once the loop runs. The action must end
  // the dialog, or exec() does not return.
  QTimer::singleShot(0, &dialog, std::move(act));
  return dialog.exec();
}

class BoardDialogTest : public ::testing::Test {
 protected:
  // The dialog is a fixture member, so it is constructed before SetUp runs; creating the
  // application there would be too late.
  static void SetUpTestSuite() { App(); }
  void SetUp() override {
    dialog_.board_list = boards_;
    dialog_.board_count = 3;
    dialog_.selected_board = 0;
  }
  const std::int32_t boards_[3] = {0, 2, 5};
  lumora::testing::RecordingMessagePort messages_;
  // Declared last because its constructor takes messages_, and members are built in declaration
  // order.
  CBrdNoInputDlg dialog_{messages_};
};

TEST_F(BoardDialogTest, ListsTheBoardsInOrderWithTheProposalSelected) {
  QStringList entries;
  int selected = -1;
  QString caption;
  const int result = RunWith(dialog_, [&] {
    QComboBox* combo = Control<QComboBox>(dialog_, 1013);
    for (int i = 0; i < combo->count(); ++i)
      entries << combo->itemText(i);
    selected = combo->currentIndex();
    caption = dialog_.windowTitle();
    Control<QPushButton>(dialog_, CBrdNoInputDlg::kOk)->click();
  });
  EXPECT_EQ(entries, (QStringList{"ﾎﾞｰﾄﾞ#0", "ﾎﾞｰﾄﾞ#2", "ﾎﾞｰﾄﾞ#5"}));
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(caption, "ボード番号設定");
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(dialog_.selected_board, 0);
}

TEST_F(BoardDialogTest, ThirdEntryAndOkGivesFive) {
  const int result = RunWith(dialog_, [&] {
    // Index 2 is the position in the list, and boards_[2] is 5, so the result must be the board
    // number and not the index.
    Control<QComboBox>(dialog_, 1013)->setCurrentIndex(2);
    Control<QPushButton>(dialog_, CBrdNoInputDlg::kOk)->click();
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(dialog_.selected_board, 5);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(BoardDialogTest, TypedTextSelectsNothingAndOkKeepsTheDialogOpen) {
  bool still_open = false;
  const int result = RunWith(dialog_, [&] {
    Control<QComboBox>(dialog_, 1013)->lineEdit()->setText(QStringLiteral("ボード9"));
    Control<QPushButton>(dialog_, CBrdNoInputDlg::kOk)->click();
    still_open = dialog_.isVisible();
    // The refused OK leaves the loop running, so this click is what lets exec() return.
    Control<QPushButton>(dialog_, CBrdNoInputDlg::kCancel)->click();
  });
  EXPECT_TRUE(still_open);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, "ボード番号が不正です");
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(dialog_.selected_board, 0);  // cancel leaves the proposal
}

TEST_F(BoardDialogTest, CancelLeavesTheProposal) {
  // The proposal (2) differs from the entry picked below (board 5), so a choice stored despite
  // Cancel would show.
  dialog_.selected_board = 2;
  const int result = RunWith(dialog_, [&] {
    Control<QComboBox>(dialog_, 1013)->setCurrentIndex(2);
    Control<QPushButton>(dialog_, CBrdNoInputDlg::kCancel)->click();
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(dialog_.selected_board, 2);
}

TEST(AboutDialog, ShowsNameVersionAndIcon) {
  App();
  CAboutDlg dialog;
  EXPECT_EQ(dialog.objectName(), "100");
  EXPECT_EQ(dialog.windowTitle(), "バージョン情報 Lumora2");
  auto* text = dialog.findChild<QLabel*>(QStringLiteral("version"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "Lumora2 Version " LUMORA2_VERSION);
  auto* icon = dialog.findChild<QLabel*>(QStringLiteral("icon128"));
  ASSERT_NE(icon, nullptr);
  EXPECT_FALSE(icon->pixmap().isNull());
  const int result =
      RunWith(dialog, [&] { Control<QPushButton>(dialog, CAboutDlg::kOk)->click(); });
  EXPECT_EQ(result, QDialog::Accepted);
}

// The texts follow the active set: a dialog made while the English set is loaded is English, and
// one made after it is released is Japanese again.
TEST(DialogTexts, FollowTheLoadedSet) {
  App();
  struct Expected {
    QString about_title, version, ok, board_cancel;
  };
  // Builds both dialogs afresh on each call and returns copies of their texts, which outlive the
  // dialogs.
  auto shown = [&] {
    CAboutDlg about;
    lumora::testing::RecordingMessagePort board_messages;
    CBrdNoInputDlg board(board_messages);
    return Expected{about.windowTitle(),
                    about.findChild<QLabel*>(QStringLiteral("version"))->text(),
                    Control<QPushButton>(about, CAboutDlg::kOk)->text(),
                    Control<QPushButton>(board, CBrdNoInputDlg::kCancel)->text()};
  };

  ASSERT_EQ(LoadResourceModule(LUMORA_ENGLISH_MODULE), 0);
  const Expected english = shown();
  EXPECT_EQ(english.about_title, "About Lumora2");
  EXPECT_EQ(english.version, "Lumora2 Version 1.1.0");
  EXPECT_EQ(english.ok, "OK");
  EXPECT_EQ(english.board_cancel, "Cancel");

  // The checks above do not stop the test when they fail, so the English set is still released.
  UnloadEnglishResourceModule();
  const Expected japanese = shown();
  EXPECT_EQ(japanese.about_title, "バージョン情報 Lumora2");
  EXPECT_EQ(japanese.board_cancel, "キャンセル");
}

// Qt's own texts follow "Lang": the file dialogs' labels and the Yes/No of a question are
// Japanese with Lang 0 (Debian's qt6-translations-l10n) and Qt's English otherwise.
TEST(QtOwnTextsTest, TheToolkitsTextsFollowTheLanguage) {
  App();
  // The lookup happens at each call, so the same lambda sees every switch. Without a matching
  // translation, translate() returns the source text, which is what the English checks compare
  // with.
  const auto yes = [] { return QCoreApplication::translate("QPlatformTheme", "&Yes"); };
  const auto look_in = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
  QtSystemPort system;
  system.SetTextLocale(false);
  EXPECT_TRUE(yes().contains(QStringLiteral("はい"))) << yes().toStdString();
  EXPECT_NE(look_in(), QStringLiteral("Look in:"));
  system.SetTextLocale(true);
  EXPECT_EQ(yes(), QStringLiteral("&Yes"));
  EXPECT_EQ(look_in(), QStringLiteral("Look in:"));
  system.SetTextLocale(false);
  EXPECT_NE(yes(), QStringLiteral("&Yes"));
}

}  // namespace
}  // namespace lumora
