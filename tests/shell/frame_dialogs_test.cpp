// The three dialogs opened from the main frame through the view's seams, answered by the test
// inside their event loops: what the view gets back on OK, that Cancel changes nothing, and
// the English set's texts in the dialogs and the menus when "Lang" is 1.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "core/text_convert.h"
#include "dialogs/qt/dialog_seams.h"
#include "resources/string_table.h"
#include "shell/qt/main_frame.h"
#include "support/test_run_context.h"
#include "view/view_fakes.h"

namespace lumora {
namespace {

// Finds a control by its id, which the dialogs use as the object name: id 1005 is the child named
// "1005". T may be a base class, so QAbstractButton matches push buttons, check boxes and radio
// buttons alike. The result is null if no such child exists, and the callers use it unchecked, so
// ids and types must match the dialog.
template <typename T>
T* Control(QWidget& dialog, int id) {
  return dialog.findChild<T*>(QString::number(id));
}

// Reads without text translation, so the \r\n line ends stay visible to the comparison. A file
// that cannot be opened gives an empty string.
std::string FileText(const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return file.readAll().toStdString();
}

// Stand-by starts with whatever record the view hands it.
class RecordingStandby final : public StandbyService {
 public:
  explicit RecordingStandby(const RunContext& context, std::vector<ParamInfo>& started)
      : context_(context), started_(started) {}
  // Copies the record at the moment of the start, so a test can tell what stand-by was given from
  // what the context holds later.
  int StartStandby() override {
    started_.push_back(context_.record());
    return 0;
  }
  void ServeTaskSignal(const TaskSignalEvent&) override {}

 private:
  const RunContext& context_;
  std::vector<ParamInfo>& started_;
};

class FrameDialogsTest : public ::testing::Test {
 protected:
  explicit FrameDialogsTest(std::int32_t lang = 0) : context_(lang) {}
  // Destroys the frame while the context, the ports and the files it refers to still exist. Keep
  // frame_ the last member, so that the implicit order agrees.
  ~FrameDialogsTest() override { frame_.reset(); }

  // Builds the frame with the real dialogs but with fake files, a fake board and a recording
  // stand-by. The no-op save_settings keeps changed settings in memory, where the tests compare
  // them.
  CMainFrame& MakeFrame() {
    CMainFrame::Services services{.messages = messages_, .board = board_};
    services.files = &files_;
    services.save_settings = [] {};
    services.dialogs = [this](QWidget* owner) {
      return MakeDialogSeams(*context_, messages_, owner);
    };
    services.seams.standby = [this](const ServingParts&) {
      return std::make_unique<RecordingStandby>(*context_, started_);
    };
    services.english_module = LUMORA_ENGLISH_MODULE;
    frame_ = std::make_unique<CMainFrame>(*context_, std::move(services));
    EXPECT_TRUE(frame_->Create());
    frame_->show();
    return *frame_;
  }

  // Runs `command`; `answer` acts in the dialog it opens, as the user would. Returns the
  // dialog's caption, empty when no dialog opened.
  QString Answer(CommandId command, std::function<void(QDialog&)> answer) {
    QString caption;
    // Must be queued before the command, because ExecuteCommand does not return while the modal
    // dialog is open. The dialog's own event loop fires the timer, and `answer` then works on the
    // open dialog.
    QTimer::singleShot(0, [&caption, answer = std::move(answer)] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr)
        return;
      caption = dialog->windowTitle();
      answer(*dialog);
      // Closes a dialog that `answer` only read or that refused to close. Without it the event
      // loop would go on and the test would hang.
      if (dialog->isVisible())
        dialog->reject();
    });
    frame_->ExecuteCommand(command);
    return caption;
  }

  // click() acts as the user's press: it toggles a check box, selects a radio button and does
  // nothing on a disabled button.
  static void Click(QDialog& dialog, int id) { Control<QAbstractButton>(dialog, id)->click(); }
  // Replaces the edit's text as typing does.
  static void Type(QDialog& dialog, int id, const QString& text) {
    auto* edit = Control<QLineEdit>(dialog, id);
    // insert() replaces the selected text and is subject to the edit's validator, which setText()
    // would bypass.
    edit->selectAll();
    edit->insert(text);
  }

  // An image list chosen in data play, as the open command leaves it.
  std::filesystem::path ChooseList(const std::string& bytes) {
    // The file is written and its path queued as the chooser's answer before the command runs,
    // since the command asks for the path and then reads the file. Binary mode keeps the bytes as
    // given.
    const std::filesystem::path list = context_.dir() / "撮影リスト.lst";
    std::ofstream(list, std::ios::binary) << bytes;
    files_.answers.push_back(list.string());
    frame_->ExecuteCommand(CommandId::kOpenList);
    return list;
  }

  testing::TestRunContext context_;
  testing::RecordingMessagePort messages_;
  // Declared before board_, which is constructed with it.
  testing::EventLog log_;
  testing::FakeBoardLink board_{log_};
  testing::FakeFiles files_;
  std::vector<ParamInfo> started_;
  std::unique_ptr<CMainFrame> frame_;
};

constexpr const char* kTwoPictures =
    "[VIEW SPEED]\r\n70\r\n[BMP LIST]\r\nNum of list=2\r\n/p/a.bmp\r\n/p/b.bmp\r\n";

TEST_F(FrameDialogsTest, CreateListOpensTheNewEditorAndLeavesTheViewAsItWas) {
  MakeFrame();
  const ServedState before = frame_->view()->core().state();
  // Starts at -1, so the expected 0 proves that the dialog opened and its list was really counted.
  int lines = -1;
  const QString caption = Answer(CommandId::kCreateList, [&](QDialog& dialog) {
    lines = Control<QListWidget>(dialog, 1005)->count();
    // Button 2 is Cancel and button 1 is OK or Save in the dialogs used here.
    Click(dialog, 2);
  });
  EXPECT_EQ(caption.toStdString(), LoadString(195));
  EXPECT_EQ(lines, 0);
  EXPECT_EQ(frame_->view()->core().state().source_text, before.source_text);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(FrameDialogsTest, EditListOpensTheChosenFileAndSavesIntoItOnlyOnSave) {
  MakeFrame();
  const std::filesystem::path list = ChooseList(kTwoPictures);
  QStringList lines;
  QString caption = Answer(CommandId::kEditList, [&](QDialog& dialog) {
    for (int i = 0; i < Control<QListWidget>(dialog, 1005)->count(); ++i)
      lines << Control<QListWidget>(dialog, 1005)->item(i)->text();
    // Typed and then cancelled: the file must still say 70. The second round types the same value
    // and saves, and only then may the file change to 90.
    Type(dialog, 1004, "90");
    Click(dialog, 2);
  });
  EXPECT_EQ(caption.toStdString(), FormatString(194, "撮影リスト.lst"));
  EXPECT_EQ(lines, (QStringList{"[00001] /p/a.bmp", "[00002] /p/b.bmp"}));
  EXPECT_EQ(FileText(list), kTwoPictures);

  Answer(CommandId::kEditList, [&](QDialog& dialog) {
    Type(dialog, 1004, "90");
    Click(dialog, 1);
  });
  // Only the speed line differs from kTwoPictures; the count and both paths must survive the
  // rewrite.
  EXPECT_EQ(FileText(list),
            "[VIEW SPEED]\r\n90\r\n[BMP LIST]\r\nNum of list=2\r\n/p/a.bmp\r\n/p/b.bmp\r\n");
  // Saving must leave the same list chosen in the view, with the edit command still on offer.
  EXPECT_EQ(frame_->view()->core().state().source_text, list.string());
  EXPECT_TRUE(frame_->action(CommandId::kEditList)->isEnabled());
  EXPECT_TRUE(messages_.shown.empty());
}

class StandbyDialogTest : public FrameDialogsTest {
 protected:
  // Prepares the context before the frame is made. The start values differ from what
  // ChangeAndPress enters, so each change shows: sx 0 becomes 16, loop_mode 0 becomes 1,
  // video_sub_type 0 becomes 1 and Compress Range goes from off to on.
  void SetUp() override {
    // The identity and the record are copied, changed and handed back whole through the context's
    // setters, while the settings are changed in place.
    RunIdentity identity = context_->identity();
    identity.yuy2_supported = true;
    context_->SetIdentity(identity);
    ParamInfo record = context_->record();
    record.type = SourceType::kMovie;
    SetFieldText(record.param_name, u"/data/検査.avi");
    SetFieldText(record.event_name, u"HostEvent");
    record.board = 0;
    record.sx = 0;
    record.sy = 0;
    record.xlng = 640;
    record.ylng = 480;
    record.loop_mode = 0;
    context_->ReplaceRecord(record);
    context_->settings().sub_type = 0x32595559;
    context_->settings().video_sub_type = 0;
    context_->settings().compress_range = CompressRange::kOff;
    MakeFrame();
  }

  // The user's changes: sx 16, no loop, YUY2 with Compress Range; then `button`.
  QString ChangeAndPress(int button) {
    return Answer(CommandId::kStandby, [button](QDialog& dialog) {
      Type(dialog, 1021, "16");
      // Clicks on 1028 and 1045 toggle, so they give "no loop" and "range on" only because SetUp
      // starts with both off.
      Click(dialog, 1028);
      Control<QComboBox>(dialog, 1044)->setCurrentIndex(1);
      Click(dialog, 1045);
      Click(dialog, button);
    });
  }
};

TEST_F(StandbyDialogTest, OkHandsTheViewTheRecordAndTheFormatsAndStartsStandby) {
  // A copy, since the context's record is replaced when the dialog is accepted.
  const ParamInfo before = context_->record();
  EXPECT_EQ(ChangeAndPress(1).toStdString(), "映像入力待ち受けモード設定");
  // Stops the test here if stand-by did not start exactly once, because started_[0] is read next.
  ASSERT_EQ(started_.size(), 1u);
  const ParamInfo& record = context_->record();
  // Equality shows that the context already held the new record when stand-by started; storing it
  // afterwards would have recorded the old one.
  EXPECT_EQ(record, started_[0]);
  EXPECT_EQ(record.type, SourceType::kMovie);
  EXPECT_EQ(FieldText(record.param_name), u"/data/検査.avi");
  EXPECT_EQ(record.sx, 16);
  EXPECT_EQ(record.loop_mode, 1);
  EXPECT_EQ(record.xlng, 640);
  // The user changed neither the board nor the event name, so both must be carried over from the
  // old record and not reset.
  EXPECT_EQ(record.board, before.board);
  EXPECT_EQ(record.event_name, before.event_name);
  EXPECT_EQ(context_->settings().video_sub_type, 1);
  EXPECT_EQ(context_->settings().compress_range, CompressRange::kOn);
  // The chosen format goes to video_sub_type; sub_type must keep the value from SetUp.
  EXPECT_EQ(context_->settings().sub_type, 0x32595559u);
  EXPECT_EQ(context_->settings().wakeup_mode, WakeupMode::kUser);
  EXPECT_EQ(frame_->pane(1)->text().toStdString(), LoadString(141));
}

TEST_F(StandbyDialogTest, CancelChangesNothing) {
  // Copies taken before the dialog opens. Comparing the whole objects also catches a change in a
  // field that the dialog does not show.
  const ParamInfo record = context_->record();
  const AppSettings settings = context_->settings();
  const CommandStates states = context_->command_states();
  ChangeAndPress(2);
  EXPECT_TRUE(started_.empty());
  EXPECT_EQ(context_->record(), record);
  EXPECT_EQ(context_->settings(), settings);
  EXPECT_EQ(context_->command_states(), states);
}

TEST_F(StandbyDialogTest, TheDialogShowsTheViewsRecordEachTimeItOpens) {
  // The first round enters 16 and cancels. The second only reads, so Answer closes it. A dialog
  // that kept its old edits would show 16 here.
  ChangeAndPress(2);
  QString sx;
  // Stays 0 unless the movie button is checked, which is the choice matching the record's kMovie
  // type.
  int radio = 0;
  Answer(CommandId::kStandby, [&](QDialog& dialog) {
    sx = Control<QLineEdit>(dialog, 1021)->text();
    radio = Control<QRadioButton>(dialog, 1014)->isChecked() ? 1014 : 0;
  });
  EXPECT_EQ(sx, "0");  // the cancelled 16 is gone
  EXPECT_EQ(radio, 1014);
}

class CaptureModeDialogTest : public FrameDialogsTest {
 protected:
  // The frame has to exist first, as ApplyCommandStates is what passes the changed state on to it.
  void SetUp() override {
    MakeFrame();
    // Stand-by with an image list, where the command is offered.
    context_->command_states().input_fix = CommandState::kEnabled;
    frame_->ApplyCommandStates();
  }
  // Returns a reference to the view's live settings. A test that needs the earlier values must
  // copy them, as CancelChangesNothing does.
  const CaptureSettings& Capture() { return frame_->view()->core().capture_settings(); }
};

TEST_F(CaptureModeDialogTest, OkCopiesTheChoiceToTheViewAndTheSettings) {
  struct Case {
    const char* step;
    std::int32_t kept;
  };
  // The step is kept within 1 to 1000: 5000 is cut to 1000, 0 is raised to 1, and 7 passes
  // unchanged.
  for (const Case& c : {Case{"5000", 1000}, Case{"0", 1}, Case{"7", 7}}) {
    SCOPED_TRACE(c.step);
    const QString caption = Answer(CommandId::kCaptureModeSettings, [&](QDialog& dialog) {
      // The three cases share one frame, and the first OK leaves the box ticked. An unconditional
      // click would untick it in the second round.
      if (!Control<QCheckBox>(dialog, 1035)->isChecked())
        Click(dialog, 1035);
      Click(dialog, 1038);
      Type(dialog, 1032, c.step);
      Click(dialog, 1);
    });
    EXPECT_EQ(caption.toStdString(), "キャプチャモード設定");
    // Each value is checked twice, because OK must update both the view's capture settings and the
    // application settings.
    EXPECT_EQ(Capture().cap_mode_fix, 1);
    EXPECT_EQ(context_->settings().cap_mode_fix, 1);
    EXPECT_EQ(Capture().capture_mode, 2);
    EXPECT_EQ(Capture().frame_step, c.kept);
    EXPECT_EQ(context_->settings().capture_mode, 2);
    EXPECT_EQ(context_->settings().frame_step, c.kept);
  }
}

TEST_F(CaptureModeDialogTest, CancelChangesNothing) {
  const CaptureSettings before = Capture();
  const AppSettings settings = context_->settings();
  // Starts as the opposite of the expected value, so the check fails if the dialog never opens.
  bool check_shown = true;
  QString step_shown;
  Answer(CommandId::kCaptureModeSettings, [&](QDialog& dialog) {
    check_shown = Control<QCheckBox>(dialog, 1035)->isChecked();
    step_shown = Control<QLineEdit>(dialog, 1032)->text();
    // Changes the check box, the mode and the step before cancelling, so that a leak of any of
    // them into the view or the settings is caught.
    Click(dialog, 1035);
    Click(dialog, 1037);
    Type(dialog, 1032, "12");
    Click(dialog, 2);
  });
  EXPECT_FALSE(check_shown);
  EXPECT_EQ(step_shown, "1");
  EXPECT_EQ(Capture().cap_mode_fix, before.cap_mode_fix);
  EXPECT_EQ(Capture().capture_mode, before.capture_mode);
  EXPECT_EQ(Capture().frame_step, before.frame_step);
  EXPECT_EQ(context_->settings(), settings);
}

// "Lang" 1 with the English set beside the program.
class EnglishFrameTest : public FrameDialogsTest {
 protected:
  // The language goes in through the context's constructor, so it is fixed before SetUp makes the
  // frame and its menus.
  EnglishFrameTest() : FrameDialogsTest(1) {}
  void SetUp() override {
    MakeFrame();
    // Puts the capture mode command on offer, which the last part of the dialog test needs.
    context_->command_states().input_fix = CommandState::kEnabled;
    frame_->ApplyCommandStates();
  }
  static QString TextOf(QDialog& dialog, int id) {
    return Control<QAbstractButton>(dialog, id)->text();
  }
  static QStringList GroupTitles(QDialog& dialog) {
    QStringList titles;
    // The order in which the group boxes are found is not relied on; the test asks only whether a
    // title is among them.
    for (QGroupBox* group : dialog.findChildren<QGroupBox*>())
      titles << group->title();
    return titles;
  }
};

TEST_F(EnglishFrameTest, MenusComeFromTheEnglishSet) {
  // An empty list shows that the frame came up with the English set without reporting a message.
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(frame_->menuBar()->actions()[0]->text(), QStringLiteral("&File"));
  // Menu texts may carry a shortcut after a tab; the section before the tab is the caption alone.
  EXPECT_EQ(frame_->action(CommandId::kPlay)->text().section('\t', 0, 0), QStringLiteral("&Play"));
  EXPECT_EQ(frame_->pane(1)->text(), QStringLiteral("Data play mode"));
}

TEST_F(EnglishFrameTest, TheThreeDialogsShowTheirEnglishTexts) {
  // The texts are copied out while each dialog is open and checked after it has closed. These
  // answers press no button, so Answer rejects each dialog and nothing is saved.
  QString save, add;
  QStringList list_groups;
  const QString list_caption = Answer(CommandId::kCreateList, [&](QDialog& dialog) {
    save = TextOf(dialog, 1);
    add = TextOf(dialog, 1002);
    list_groups = GroupTitles(dialog);
  });
  EXPECT_EQ(list_caption, "Image List File Editor [new .lst file]");
  EXPECT_EQ(save, "Save");
  EXPECT_EQ(add, "Add");
  EXPECT_TRUE(list_groups.contains("Preview")) << list_groups.join(", ").toStdString();

  QString movie, cancel, no_loop;
  const QString standby_caption = Answer(CommandId::kStandby, [&](QDialog& dialog) {
    movie = TextOf(dialog, 1014);
    cancel = TextOf(dialog, 2);
    no_loop = TextOf(dialog, 1028);
  });
  EXPECT_EQ(standby_caption, "Video Input Standby Settings");
  EXPECT_EQ(movie, "Movie File");
  EXPECT_EQ(cancel, "Cancel");
  EXPECT_EQ(no_loop, "No loop");

  QString change, step;
  const QString capture_caption = Answer(CommandId::kCaptureModeSettings, [&](QDialog& dialog) {
    change = TextOf(dialog, 1035);
    step = TextOf(dialog, 1036);
  });
  EXPECT_EQ(capture_caption, "Capture Mode Settings");
  EXPECT_EQ(change, "Change the settings");
  EXPECT_EQ(step, "Step after capture");
}

}  // namespace
}  // namespace lumora
