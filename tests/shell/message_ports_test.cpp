/*
 * Checks how message boxes and the choice of a board are turned into text lines and answered
 * without a window. Temporary files stand in for the input and output streams: a test fills or
 * passes one, lets the port or chooser work on it, then reads back what was written. A recording
 * port collects the boxes shown, so a refusal can be told from a silent answer. The switch test
 * changes the process environment and clears its variable before and after.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "shell/board_choice.h"
#include "shell/noninteractive_board_chooser.h"
#include "shell/noninteractive_message_port.h"
#include "support/recording_message_port.h"

namespace lumora {
namespace {

// What was written to a temporary file.
std::string Contents(std::FILE* file) {
  // A stream open for both writing and reading needs a flush or a reposition between the two. The
  // rewind also makes the text start at the first byte written.
  std::fflush(file);
  std::rewind(file);
  std::string text;
  // An int keeps EOF apart from a byte of value 0xFF, which occurs in no valid UTF-8 but would end
  // the loop early in a char.
  int c;
  while ((c = std::fgetc(file)) != EOF)
    text.push_back(static_cast<char>(c));
  return text;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Rewound so that the reader starts at the first byte; an empty text gives end of input on the
// first read.
File Input(const std::string& text) {
  File file(std::tmpfile());
  std::fputs(text.c_str(), file.get());
  std::rewind(file.get());
  return file;
}

TEST(NonInteractiveMessagePort, OneLinePerBoxWithCaptionIconAndEscapedText) {
  // Line breaks are escaped so that one box stays one line. The backslash is escaped too, so a
  // backslash and an n in the text cannot be mistaken for a newline.
  const std::pair<MessageBox, std::string> cases[] = {
      {{"Lumora2", "ボード番号(#5)は装着されていません\nコマンドライン", MessageIcon::kError},
       "[Lumora2] error: ボード番号(#5)は装着されていません\\nコマンドライン"},
      {{"Lumora2 Error", "a\tb\\c\r", MessageIcon::kWarning},
       "[Lumora2 Error] warning: a\\tb\\\\c\\r"},
      {{"Lumora2", "plain", MessageIcon::kNone}, "[Lumora2] none: plain"},
      {{"Lumora2", "ok?", MessageIcon::kQuestion}, "[Lumora2] question: ok?"},
      {{"Lumora2", "done", MessageIcon::kInformation}, "[Lumora2] information: done"},
  };
  for (const auto& [box, line] : cases)
    EXPECT_EQ(NonInteractiveLine(box), line);
}

TEST(NonInteractiveMessagePort, WritesTheLineAndAnswersTheDefaultButton) {
  File out(std::tmpfile());
  NonInteractiveMessagePort port(out.get());
  const std::pair<MessageButtons, MessageAnswer> cases[] = {
      {MessageButtons::kOk, MessageAnswer::kOk},
      {MessageButtons::kOkCancel, MessageAnswer::kOk},
      {MessageButtons::kYesNo, MessageAnswer::kYes},
      {MessageButtons::kYesNoCancel, MessageAnswer::kYes},
  };
  for (const auto& [buttons, answer] : cases)
    EXPECT_EQ(port.Show({"Lumora2", "x", MessageIcon::kQuestion, buttons}), answer);
  std::string expected;
  // The buttons leave no trace in the line, so four boxes with different buttons give four equal
  // lines.
  for (int i = 0; i < 4; ++i)
    expected += "[Lumora2] question: x\n";
  EXPECT_EQ(Contents(out.get()), expected);
}

TEST(NonInteractiveSwitch, TakenOnlyAsFirstArgumentOrFromTheEnvironment) {
  ::unsetenv(kNonInteractiveVariable);
  std::vector<std::u16string> first = {u"--non-interactive", u"3", u"/pictures"};
  EXPECT_TRUE(TakeNonInteractiveSwitch(first));
  // The switch is removed when taken, so the arguments after it move up to the front.
  EXPECT_EQ(first, (std::vector<std::u16string>{u"3", u"/pictures"}));

  // Elsewhere it is an argument like any other (a host form's text field may hold it).
  std::vector<std::u16string> later = {u"0", u"3", u"--non-interactive"};
  EXPECT_FALSE(TakeNonInteractiveSwitch(later));
  EXPECT_EQ(later.size(), 3u);

  // With no arguments the answer rests on the environment alone, where "0" counts as off.
  std::vector<std::u16string> none;
  ::setenv(kNonInteractiveVariable, "1", 1);
  EXPECT_TRUE(TakeNonInteractiveSwitch(none));
  ::setenv(kNonInteractiveVariable, "0", 1);
  EXPECT_FALSE(TakeNonInteractiveSwitch(none));
  ::unsetenv(kNonInteractiveVariable);
}

TEST(BoardChoice, EntriesInListOrderAndTheProposalSelected) {
  const std::int32_t boards[] = {0, 2, 5};
  EXPECT_EQ(BoardEntries(boards), (std::vector<std::string>{"ﾎﾞｰﾄﾞ#0", "ﾎﾞｰﾄﾞ#2", "ﾎﾞｰﾄﾞ#5"}));
  EXPECT_EQ(InitialBoardEntry(boards, 0), 0);
  // The result is a position in the list, not a board number: board 5 stands at index 2. A board
  // not listed gives 0, and so does an empty list, so 0 does not prove that an entry exists.
  EXPECT_EQ(InitialBoardEntry(boards, 5), 2);
  EXPECT_EQ(InitialBoardEntry(boards, 7), 0);
  EXPECT_EQ(InitialBoardEntry({}, 7), 0);
}

TEST(BoardChoice, OkAcceptsBoardsUpTo16AndRefusesTheRest) {
  const std::int32_t boards[] = {16, 17, -1, 5};
  struct Case {
    int selected;
    std::optional<std::int32_t> chosen;
  };
  // The first value is an index into boards: 1 picks board 17 and 2 picks board -1, both refused,
  // while an index of -1 means no entry at all.
  const Case cases[] = {{0, 16}, {1, std::nullopt}, {2, std::nullopt}, {3, 5}, {-1, std::nullopt}};
  for (const Case& c : cases) {
    testing::RecordingMessagePort messages;
    EXPECT_EQ(AcceptBoardEntry(boards, c.selected, messages), c.chosen) << c.selected;
    if (c.chosen) {
      EXPECT_TRUE(messages.shown.empty());
    } else {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, "ボード番号が不正です");
      EXPECT_EQ(messages.shown[0].icon, MessageIcon::kError);
    }
  }
}

TEST(NonInteractiveBoardChooser, AnsweredByOneLineOfInput) {
  const std::int32_t boards[] = {0, 2};
  struct Case {
    const char* input;
    std::optional<std::int32_t> chosen;
    std::size_t refusals;
  };
  const Case cases[] = {
      {"", 0, 0},     // end of input: OK with the proposal
      {"\n", 0, 0},   // an empty line: the same
      {"2\n", 2, 0},  // the board number
      {"cancel\n", std::nullopt, 0},
      {"9\n2\n", 2, 1},          // no such entry: message 134, then the next line
      {"9\n", std::nullopt, 1},  // refused and nobody left to answer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    testing::RecordingMessagePort messages;
    File in = Input(c.input);
    File out(std::tmpfile());
    NonInteractiveBoardChooser chooser(messages, in.get(), out.get());
    EXPECT_EQ(chooser.ChooseBoard(boards, 0), c.chosen);
    EXPECT_EQ(messages.shown.size(), c.refusals);
    // The list is written once per choice, even when 9 is refused and a second line is read.
    EXPECT_EQ(Contents(out.get()),
              "[ボード番号設定] dialog 140: ﾎﾞｰﾄﾞ#0|ﾎﾞｰﾄﾞ#2 selected ﾎﾞｰﾄﾞ#0\n");
  }
}

}  // namespace
}  // namespace lumora
