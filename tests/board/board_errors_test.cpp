#include "board/board_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "core/system_error.h"
#include "resources/string_table.h"
#include "support/recording_message_port.h"

namespace lumora {
namespace {

TEST(BoardErrors, OpenFailureTable) {
  const std::pair<std::int32_t, std::uint32_t> table[] = {
      {131329, 177}, {131330, 179}, {131331, 170}, {131332, 171}, {131333, 172},
      {131334, 173}, {131335, 178}, {131336, 174}, {131337, 186}, {131338, 180},
      {131339, 183}, {131340, 181}, {131341, 184}, {131342, 185}, {131343, 182},
      {131587, 174}, {0, 175},      {131328, 175}, {131344, 175}, {-1, 175},
  };
  for (const auto& [code, id] : table)
    EXPECT_EQ(OpenFailureStringId(code), id) << code;
  EXPECT_EQ(OpenFailureText(131336), OpenFailureText(131587));
  EXPECT_EQ(OpenFailureText(0), "[ OpenIPDev ]\n" + LoadString(175));
  EXPECT_EQ(OpenFailureText(131340),
            "[ OpenIPDev ]\nファイルタイプエラーが発生しました\n( ファイルサイズ < 256B )");
}

TEST(BoardErrors, EnumerationTableIsItsOwn) {
  const std::pair<std::int32_t, std::uint32_t> table[] = {
      {131330, 169}, {131331, 170}, {131332, 171}, {131333, 172}, {131334, 173},
      {131587, 174}, {131336, 175}, {131329, 175}, {0, 175},
  };
  for (const auto& [code, id] : table)
    EXPECT_EQ(EnumerationFailureStringId(code), id) << code;
  EXPECT_EQ(EnumerationFailureText(131330),
            "[ EnumAttachIPDev ]\nＫＴユニットを認識できませんでした");
}

TEST(BoardErrors, ShowSystemErrorUsesTheSystemTextOrNothing) {
  testing::RecordingMessagePort messages;
  errno = 0;
  EXPECT_EQ(ShowSystemError(messages, MessageIcon::kError), -1);
  EXPECT_TRUE(messages.shown.empty());
  errno = ENOENT;
  EXPECT_EQ(ShowSystemError(messages, MessageIcon::kWarning), 0);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "Lumora2 Error");
  EXPECT_EQ(messages.shown[0].text, std::strerror(ENOENT));
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::kWarning);
}

TEST(BoardErrors, ReportFailureShowsTheRecordedReasonElseTheToolText) {
  struct Case {
    int error;
    std::string caption, text;
  };
  const Case cases[] = {
      {EACCES, "Lumora2 Error", std::strerror(EACCES)},
      {0, "Lumora2", "キャプチャに失敗しました"},
      {kNoSystemReason, "Lumora2", "キャプチャに失敗しました"},
  };
  for (const Case& c : cases) {
    testing::RecordingMessagePort messages;
    errno = ENOENT;  // only the recorded code counts, not whatever errno holds now
    ReportFailure(messages, MessageIcon::kWarning, c.error, 154);
    ASSERT_EQ(messages.shown.size(), 1u) << c.error;
    EXPECT_EQ(messages.shown[0].caption, c.caption) << c.error;
    EXPECT_EQ(messages.shown[0].text, c.text) << c.error;
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::kWarning) << c.error;
  }
}

}  // namespace
}  // namespace lumora
