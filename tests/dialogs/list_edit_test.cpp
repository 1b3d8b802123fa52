/*
 * Checks the image list editor through its model alone and through the dialog that shows it. A
 * test queues the answers of the file dialogs and questions first, then starts the model and runs
 * actions such as Add, Delete and Save, and finally reads the lines, the selection and the
 * recorded messages. Pictures and lists are real files in a scratch folder that goes with the
 * fixture, so a saved list can be compared byte for byte and read back. The font and the loaded
 * text module belong to the whole program, so tests that change them put them back at their end.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "dialog_test_support.h"
#include "dialogs/list_edit_model.h"
#include "dialogs/qt/list_edit_dlg.h"
#include "dialogs/qt/preview_pictures.h"
#include "dialogs/qt/qt_file_chooser.h"
#include "resources/dialog_text_ids.h"
#include "resources/dialog_texts.h"
#include "resources/resource_module.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "sources/pictures/image_list_file.h"
#include "support/recording_message_port.h"

namespace lumora {
namespace {

using lumora::testing::Control;
using lumora::testing::RunModal;

// Binary mode keeps the line ends as they are on disk. A file that cannot be opened gives an empty
// vector, so a comparison with real content fails.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the caller opens it. An existing file is replaced.
void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class ListEditTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { lumora::testing::App(); }

  // A small picture under `name` in the scratch folder; its path as the editor lists it.
  std::string Picture(const std::string& name) {
    const std::filesystem::path path = scratch_ / name;
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::green);
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
    return path.string();
  }

  // A model on a new list holding `count` pictures.
  void FillNew(int count) {
    // Start comes before Add, and the answer must be queued before Add asks for it: an empty queue
    // counts as a cancelled file dialog.
    model_.Start();
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i)
      names.push_back(Picture("p" + std::to_string(i) + ".png"));
    files_.open_files.push_back(names);
    model_.Add();
  }

  // The part of each line before its first blank: "[00002] /tmp/p2.png" gives "[00002]".
  std::vector<std::string> Numbers() const {
    std::vector<std::string> numbers;
    for (const std::string& line : model_.lines())
      numbers.push_back(line.substr(0, line.find(' ')));
    return numbers;
  }
  // File names without folder and extension, so that expectations can say "p3" whatever the
  // scratch folder is called.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const std::string& path : model_.Paths())
      names.push_back(std::filesystem::path(path).stem().string());
    return names;
  }
  // Turns the model's one flag per line into row numbers counted from 0.
  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (std::size_t i = 0; i < model_.selected().size(); ++i)
      if (model_.selected()[i])
        rows.push_back(static_cast<int>(i));
    return rows;
  }

  // Members are built in this order and destroyed in reverse. model_ is built from files_ and
  // messages_, so it has to stay below them.
  lumora::testing::ScratchFolder scratch_;
  lumora::testing::ScriptedFileDialogs files_;
  lumora::testing::RecordingMessagePort messages_;
  ListEditModel model_{files_, messages_, TextLocale::kJapanese};
};

TEST_F(ListEditTest, RoundTripWithJapaneseNamesThroughTheDialog) {
  const std::vector<std::string> pictures = {Picture("画像１.png"), Picture("写真 二.png"),
                                             Picture("ｶﾒﾗ3.png")};
  const std::filesystem::path list = scratch_ / "リスト.lst";
  // Both answers are queued up front: the click on Add takes the three pictures, the click on Save
  // takes the list's path.
  files_.open_files.push_back(pictures);
  files_.save_file.push_back(list.string());

  CListEdit dialog(model_);
  const int result = RunModal(
      [&] { return dialog.exec(); },
      [&](QDialog& shown) {
        Control<QPushButton>(shown, CListEdit::kAdd)->click();
        QListWidget* lines = Control<QListWidget>(shown, CListEdit::kList);
        // ClearAndSelect replaces the selection that Add left on the new lines, so that Up moves
        // one line and not a block.
        lines->setCurrentRow(2, QItemSelectionModel::ClearAndSelect);  // a click on the third
        Control<QPushButton>(shown, CListEdit::kUp)->click();
        lines->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        // With the pictures numbered 0, 1, 2, moving the third up gives 0, 2, 1, and deleting the
        // first row leaves 2, 1.
        Control<QPushButton>(shown, CListEdit::kDelete)->click();
        Control<QPushButton>(shown, CListEdit::kSave)->click();
      });
  ASSERT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(dialog.windowTitle().toStdString(), LoadString(195));
  EXPECT_TRUE(messages_.shown.empty());

  // The file holds exactly what the list writer makes of the remaining two, in their order.
  const std::vector<std::string> expected = {pictures[2], pictures[1]};
  std::vector<std::uint8_t> written;
  std::string refused;
  // "50" is the speed a new list starts with; nothing in the dialog changed it.
  ASSERT_TRUE(EncodeImageList("50", expected, TextLocale::kJapanese, written, refused));
  EXPECT_EQ(FileBytes(list), written);

  // model_ still exists at this point, so this also shows that the model which saved the list does
  // not keep others from opening it.
  ListEditModel reopened(files_, messages_, TextLocale::kJapanese);
  ASSERT_EQ(reopened.OpenForEditing(list), 0);
  ASSERT_EQ(reopened.Start(), 0);
  EXPECT_EQ(reopened.lines(),
            (std::vector<std::string>{"[00001] " + pictures[2], "[00002] " + pictures[1]}));
  EXPECT_EQ(reopened.speed_text(), "50");
  EXPECT_EQ(reopened.title(), FormatString(194, "リスト.lst"));
  // The only queued save path is used up, and a further request would count as cancelled. Success
  // therefore means that an opened list is saved to its own path without asking.
  ASSERT_EQ(reopened.Save(), 0);
  EXPECT_EQ(FileBytes(list), written);
}

TEST_F(ListEditTest, AddingToTwoLinesNumbersTheNewOnesAndSelectsOnlyThem) {
  FillNew(2);
  // Selects an old line first, to show that Add drops that selection and does not extend it.
  model_.Select({0}, 0);
  files_.open_files.push_back({Picture("a.png"), Picture("b.png"), Picture("c.png")});
  model_.Add();
  EXPECT_EQ(Numbers(),
            (std::vector<std::string>{"[00001]", "[00002]", "[00003]", "[00004]", "[00005]"}));
  EXPECT_EQ(SelectedRows(), (std::vector<int>{2, 3, 4}));
}

TEST_F(ListEditTest, SaveChecksTheListAndTheSpeedInOrder) {
  struct Case {
    bool empty_list;
    std::string speed;
    int box;  // 0: saved
  };
  // The first case is wrong in both ways and must report the empty list (198), which fixes the
  // order of the checks. The speed may be 50 to 100000 with both ends included, and leading zeros
  // do no harm: "0050" is saved.
  const Case cases[] = {
      {true, "", 198},      {false, "", 158},       {false, "49", 188}, {false, "50", 0},
      {false, "100000", 0}, {false, "100001", 188}, {false, "0050", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    ListEditModel model(files_, messages_, TextLocale::kJapanese);
    model.Start();
    if (!c.empty_list) {
      files_.open_files.push_back({Picture("s.png")});
      model.Add();
    }
    model.set_speed_text(c.speed);
    messages_.shown.clear();
    const std::filesystem::path list = scratch_ / "speed.lst";
    // Removes what an earlier case saved, so that the file's existence below speaks for this case
    // alone.
    std::filesystem::remove(list);
    // Assigned instead of pushed, so there is exactly one answer whether or not the case before
    // used its own.
    files_.save_file = {list.string()};
    const int result = model.Save();
    if (c.box == 0) {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(messages_.shown.empty());
      EXPECT_TRUE(std::filesystem::exists(list));
    } else {
      EXPECT_EQ(result, -1);
      ASSERT_EQ(messages_.shown.size(), 1u);
      EXPECT_EQ(messages_.shown[0].text, LoadString(static_cast<std::uint32_t>(c.box)));
      EXPECT_EQ(messages_.shown[0].caption, LoadString(193));
      EXPECT_EQ(messages_.shown[0].icon, MessageIcon::kInformation);
      EXPECT_FALSE(std::filesystem::exists(list));
    }
  }
}

TEST_F(ListEditTest, UpAndDownFollowTheSelectedBlock) {
  struct Case {
    std::vector<int> rows;
    bool up;
    bool down;
  };
  // A block can move when its rows are adjacent and there is room on that side. Of six lines, {2,
  // 3} can go both ways and {3, 4, 5} only up; {1, 4} has a gap and cannot move at all.
  const Case cases[] = {
      {{}, false, false},       {{0}, false, true},     {{5}, true, false},
      {{2, 3}, true, true},     {{1, 4}, false, false}, {{0, 1, 2, 3, 4, 5}, false, false},
      {{3, 4, 5}, true, false},
  };
  FillNew(6);
  for (const Case& c : cases) {
    model_.Select(c.rows, c.rows.empty() ? -1 : c.rows.front());
    EXPECT_EQ(model_.up_enabled(), c.up) << ::testing::PrintToString(c.rows);
    EXPECT_EQ(model_.down_enabled(), c.down) << ::testing::PrintToString(c.rows);
  }
}

TEST_F(ListEditTest, MovesRenumberAndKeepTheBlockSelected) {
  FillNew(6);
  // Rows 2 and 3 are p3 and p4. Up puts them before p2, the first Down restores the order and the
  // second puts them after p5. The selection moves along, so the block is not selected again
  // between the moves.
  model_.Select({2, 3}, 2);
  model_.MoveUp();
  EXPECT_EQ(Names(), (std::vector<std::string>{"p1", "p3", "p4", "p2", "p5", "p6"}));
  EXPECT_EQ(SelectedRows(), (std::vector<int>{1, 2}));
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"[00001]", "[00002]", "[00003]", "[00004]",
                                                 "[00005]", "[00006]"}));
  model_.MoveDown();
  model_.MoveDown();
  EXPECT_EQ(Names(), (std::vector<std::string>{"p1", "p2", "p5", "p3", "p4", "p6"}));
  EXPECT_EQ(SelectedRows(), (std::vector<int>{3, 4}));
}

TEST_F(ListEditTest, DeletingLinesTwoAndFourRenumbersTheRest) {
  FillNew(5);
  // Rows count from 0, so these are lines two and four. Unlike the moves, Delete accepts a
  // selection with a gap.
  model_.Select({1, 3}, 1);
  model_.Delete();
  EXPECT_EQ(Names(), (std::vector<std::string>{"p1", "p3", "p5"}));
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"[00001]", "[00002]", "[00003]"}));
  // Nothing is selected after a delete, so neither move is possible and the preview falls back to
  // its empty picture. The next Delete relies on this to get its message.
  EXPECT_FALSE(model_.up_enabled());
  EXPECT_FALSE(model_.down_enabled());
  EXPECT_EQ(model_.preview(), PreviewPicture::kNoImage);

  messages_.shown.clear();
  model_.Delete();  // nothing selected
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, LoadString(161));
  EXPECT_EQ(model_.lines().size(), 3u);
}

TEST_F(ListEditTest, ClearAnsweredNoKeepsEverythingAndYesEmptiesTheList) {
  FillNew(3);
  // A speed other than the initial 50, so that keeping it after No and resetting it after Yes can
  // be told apart.
  model_.set_speed_text("120");
  messages_.answers = {MessageAnswer::kNo};
  model_.Clear();
  EXPECT_EQ(model_.lines().size(), 3u);
  EXPECT_EQ(model_.speed_text(), "120");
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].buttons, MessageButtons::kYesNo);

  messages_.answers = {MessageAnswer::kYes};
  model_.Clear();
  EXPECT_TRUE(model_.lines().empty());
  EXPECT_EQ(model_.speed_text(), "50");
}

// The group box grows with the font (the Japanese one is large); the picture stays inside its
// frame, below the "プレビュー" title, whatever the font.
TEST_F(ListEditTest, ThePreviewSitsInsideItsGroupsFrameAtEveryFontSize) {
  // The font belongs to the application and would carry over into later tests, so it is put back
  // after the loop.
  const QFont saved = QApplication::font();
  const QString title = QString::fromStdString(
      DialogText(CListEdit::kTemplate, dialog_text::list_editor::kPreviewGroup));
  for (const int points : {9, 12, 16}) {
    QFont font = saved;
    font.setPointSize(points);
    QApplication::setFont(font);
    // Built after the font is set, so that it is laid out for that size.
    CListEdit dialog(model_);
    RunModal([&] { return dialog.exec(); },
             [&](QDialog& shown) {
               const QGroupBox* group = nullptr;
               for (const QGroupBox* box : shown.findChildren<QGroupBox*>())
                 if (box->title() == title)
                   group = box;
               const QWidget* preview = shown.findChild<QWidget*>(QStringLiteral("preview"));
               // A failed ASSERT leaves only this lambda, not the test. RunModal then closes the
               // dialog that is still showing, so exec returns.
               ASSERT_NE(group, nullptr);
               ASSERT_NE(preview, nullptr);
               // contentsRect counts from the group box's own corner. Adding the box's position
               // brings it into its parent's coordinates, the ones the preview's geometry uses as
               // long as both have the same parent.
               const QRect frame = group->contentsRect().translated(group->pos());
               EXPECT_TRUE(frame.contains(preview->geometry()))
                   << points << " pt: frame " << frame.x() << "," << frame.y() << " "
                   << frame.width() << "x" << frame.height() << ", preview at "
                   << preview->geometry().x() << "," << preview->geometry().y();
               shown.reject();
             });
  }
  QApplication::setFont(saved);
}

TEST_F(ListEditTest, PreviewShowsTheCannotPreviewPictureForAnUndecodableFile) {
  const std::string good = Picture("good.png");
  const std::filesystem::path broken = scratch_ / "broken.jpg";
  WriteBytes(broken, "not a picture at all");
  files_.open_files.push_back({good, broken.string()});

  CListEdit dialog(model_);
  QImage decoded, undecodable, before;
  RunModal([&] { return dialog.exec(); },
           [&](QDialog& shown) {
             before = dialog.preview_picture();
             Control<QPushButton>(shown, CListEdit::kAdd)->click();
             // Two files were added and the preview shows the first, the good one, as its size of
             // 8 by 6 proves.
             decoded = dialog.preview_picture();
             Control<QListWidget>(shown, CListEdit::kList)
                 ->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
             undecodable = dialog.preview_picture();
           });
  EXPECT_EQ(before, TextPicture(QStringLiteral("No Image")));
  EXPECT_EQ(decoded.size(), QSize(8, 6));
  EXPECT_EQ(model_.preview(), PreviewPicture::kCannotPreview);
  EXPECT_EQ(undecodable, TextPicture(QStringLiteral("プレビューを作成できません")));
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(ListEditTest, EditedFileIsLockedAgainstTheViewerUntilTheEditorGoes) {
  const std::filesystem::path list = scratch_ / "held.lst";
  // In the file itself each backslash is doubled; the C++ literal doubles them once more.
  WriteBytes(list,
             "[VIEW SPEED]\r\n70\r\n[BMP LIST]\r\nNum of list=1\r\nC:\\\\pics\\\\a b.bmp\r\n");
  {
    // The inner block sets how long the editor lives: its hold on the list must end with the
    // object, which the read after the block checks.
    ListEditModel editor(files_, messages_, TextLocale::kJapanese);
    ASSERT_EQ(editor.OpenForEditing(list), 0);
    ASSERT_EQ(editor.Start(), 0);
    // Doubled backslashes show single; the blank stays part of the path.
    EXPECT_EQ(editor.lines(), (std::vector<std::string>{"[00001] C:\\pics\\a b.bmp"}));
    EXPECT_EQ(editor.PathOf(0), "C:\\pics\\a b.bmp");
    EXPECT_EQ(editor.speed_text(), "70");

    BmpList viewer_list;
    EXPECT_EQ(ReadImageList(list, TextLocale::kJapanese, messages_, viewer_list), -1);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text, LoadString(136));

    // A second editor is refused like the viewer. The viewer's message is already recorded, so the
    // new one is at the back.
    ListEditModel second(files_, messages_, TextLocale::kJapanese);
    EXPECT_EQ(second.OpenForEditing(list), -1);
    EXPECT_EQ(messages_.shown.back().caption, LoadString(193));
  }
  BmpList viewer_list;
  EXPECT_EQ(ReadImageList(list, TextLocale::kJapanese, messages_, viewer_list), 0);
  // The viewer's reader keeps the doubled backslashes as they stand in the file; it is the editor
  // that turns them into single ones.
  EXPECT_EQ(viewer_list.entries, (std::vector<std::string>{"C:\\\\pics\\\\a b.bmp"}));
}

TEST_F(ListEditTest, DamagedListIsReportedAndTheDialogNeverShows) {
  const std::filesystem::path list = scratch_ / "damaged.lst";
  WriteBytes(list, "[VIEW SPEEDS]\r\n50\r\n");
  // Opening succeeds although the heading is wrong, because the content is not judged at this
  // step; the damage is reported once the dialog is run.
  ASSERT_EQ(model_.OpenForEditing(list), 0);
  CListEdit dialog(model_);
  // Called without RunModal, as no user action is needed: exec has to return by itself.
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, LoadString(137));
  EXPECT_EQ(messages_.shown[0].icon, MessageIcon::kWarning);
}

TEST_F(ListEditTest, CancelledSaveDialogKeepsTheEditorOpenWithItsEntries) {
  FillNew(2);
  EXPECT_EQ(model_.Save(), -1);  // the save dialog was cancelled
  EXPECT_EQ(model_.lines().size(), 2u);
  EXPECT_TRUE(messages_.shown.empty());
  ASSERT_FALSE(files_.requests.empty());
  // FillNew's Add has recorded a request too, so the save request is the last one.
  EXPECT_EQ(files_.requests.back().filter, LoadString(159));
  EXPECT_EQ(files_.requests.back().default_suffix, "lst");
}

// The file dialogs' filters name each pattern once ("LSTファイル(*.lst)", not
// "LSTファイル(*.lst) (*.lst)"), and the list Qt filters by is the table's real one.
TEST(FileDialogFilterTest, EachTableFilterShowsItsPatternsOnce) {
  for (const bool english : {false, true}) {
    if (english) {
      ASSERT_EQ(LoadResourceModule(LUMORA_ENGLISH_MODULE), 0);
    }
    for (const std::uint32_t id :
         {string_id::kMovieFileFilter, string_id::kLstFileFilter, string_id::kPictureFileFilter,
          string_id::kImageListFileFilter}) {
      const QString table = QString::fromStdString(LoadString(id));
      // A table entry holds the shown name and the patterns with "|" between them, and several
      // patterns are separated by ";".
      const QStringList parts = table.split(u'|');
      ASSERT_GE(parts.size(), 2) << id;
      const QStringList patterns = parts[1].split(u';', Qt::SkipEmptyParts);
      const QString shown = QtNameFilters(LoadString(id));
      EXPECT_EQ(shown.count(u'('), 1) << shown.toStdString();
      // The patterns must close the text, in brackets and separated by blanks: "*.lst" has to end
      // as "(*.lst)". The count below then rules out a second mention in the name.
      EXPECT_TRUE(shown.endsWith(u'(' + patterns.join(u' ') + u')')) << shown.toStdString();
      for (const QString& pattern : patterns)
        EXPECT_EQ(shown.count(pattern), 1) << shown.toStdString();
    }
    // The module applies to the whole program; later tests compare with the built-in texts.
    if (english)
      UnloadEnglishResourceModule();
  }
}

TEST_F(ListEditTest, NameTheCodePageCannotHoldIsRefusedAndTheOldFileStays) {
  const std::filesystem::path list = scratch_ / "kept.lst";
  const std::string old_bytes = "[VIEW SPEED]\r\n50\r\n[BMP LIST]\r\nNum of list=1\r\n/a.bmp\r\n";
  WriteBytes(list, old_bytes);
  ASSERT_EQ(model_.OpenForEditing(list), 0);
  ASSERT_EQ(model_.Start(), 0);
  // The Japanese code page has no emoji, so this name cannot be written into the list.
  files_.open_files.push_back({Picture("smile😀.png")});
  model_.Add();
  EXPECT_EQ(model_.Save(), -1);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].icon, MessageIcon::kWarning);
  const std::vector<std::uint8_t> now = FileBytes(list);
  // The old content must survive byte for byte, so a refused save may not leave the file emptied
  // or half written.
  EXPECT_EQ(std::string(now.begin(), now.end()), old_bytes);

  // A new list refused the same way leaves no empty file behind.
  ListEditModel fresh(files_, messages_, TextLocale::kJapanese);
  fresh.Start();
  files_.open_files.push_back({Picture("smile😀.png")});
  fresh.Add();
  const std::filesystem::path new_list = scratch_ / "new.lst";
  files_.save_file.push_back(new_list.string());
  EXPECT_EQ(fresh.Save(), -1);
  EXPECT_FALSE(std::filesystem::exists(new_list));
}

// With Lang 1 every Japanese file name meets this refusal, so the English set says it in English.
TEST_F(ListEditTest, TheRefusalOfANameReadsInTheLanguageOfTheTexts) {
  struct Case {
    bool english;
    TextLocale locale;
    const char* name;
  };
  // Each name is one that its own locale cannot store: the emoji in the Japanese case, the
  // Japanese characters in the English one.
  for (const Case& c : {Case{false, TextLocale::kJapanese, "smile😀.png"},
                        Case{true, TextLocale::kEnglish, "写真.png"}}) {
    if (c.english) {
      ASSERT_EQ(LoadResourceModule(LUMORA_ENGLISH_MODULE), 0);
    }
    lumora::testing::RecordingMessagePort messages;
    ListEditModel model(files_, messages, c.locale);
    model.Start();
    const std::string picture = Picture(c.name);
    files_.open_files.push_back({picture});
    model.Add();
    files_.save_file.push_back((scratch_ / "refused.lst").string());
    EXPECT_EQ(model.Save(), -1);
    ASSERT_EQ(messages.shown.size(), 1u) << c.name;
    const std::string text = messages.shown[0].text;
    EXPECT_EQ(text, FormatString(string_id::kListNameNotSavable, picture.c_str()));
    // Outside the file name, the English text is plain ASCII; the built-in one is Japanese.
    const std::string wording = text.substr(0, text.rfind(picture));
    const bool ascii = std::all_of(wording.begin(), wording.end(),
                                   [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    EXPECT_EQ(ascii, c.english) << wording;
    if (c.english)
      UnloadEnglishResourceModule();
  }
}

}  // namespace
}  // namespace lumora
