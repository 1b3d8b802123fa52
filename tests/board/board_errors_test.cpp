/*
 * Checks how board error codes become message texts and how a failure reaches the message port.
 * Two tables pair library codes with string ids, one for opening a device and one for listing the
 * boards, and a few finished texts are compared whole, with the failed call's name in brackets on
 * a line of its own. The later tests put a RecordingMessagePort in place of a real window and read
 * back what would have been shown. They depend on errno, which is state of the calling thread, so
 * they set it right before the call under test.
 */
#include "board/board_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "core/system_error.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "support/recording_message_port.h"

namespace lumora {
namespace {

TEST(BoardErrors, OpenFailureTable) {
  // The codes 131329 to 131343 have their own entries. 131328 and 131344 lie just outside that run
  // and, like 0 and -1, must fall back to the general driver error.
  const std::pair<std::int32_t, std::uint32_t> table[] = {
      {131329, string_id::kDriverParameterError},
      {131330, string_id::kDriverNotRunning},
      {131331, string_id::kOpenCommandFailed},
      {131332, string_id::kBoardCountReadFailed},
      {131333, string_id::kBoardNumberReadFailed},
      {131334, string_id::kDuplicateBoardNumber},
      {131335, string_id::kDriverOutOfResources},
      {131336, string_id::kBoardLibraryError},
      {131337, string_id::kCommandPortOpenFailed},
      {131338, string_id::kFileOpenError},
      {131339, string_id::kBoardFileAccessFailed},
      {131340, string_id::kBoardFileTypeError},
      {131341, string_id::kOutOfMemory},
      {131342, string_id::kOnBoardSystemFailed},
      {131343, string_id::kBoardFileMismatch},
      {131587, string_id::kBoardLibraryError},
      {0, string_id::kDriverError},
      {131328, string_id::kDriverError},
      {131344, string_id::kDriverError},
      {-1, string_id::kDriverError},
  };
  for (const auto& [code, id] : table)
    EXPECT_EQ(OpenFailureStringId(code), id) << code;
  // Two codes that share a string id must also give the same finished text, so the code itself
  // does not show in the message.
  EXPECT_EQ(OpenFailureText(131336), OpenFailureText(131587));
  EXPECT_EQ(OpenFailureText(0), "[ OpenIPDev ]\n" + LoadString(string_id::kDriverError));
  EXPECT_EQ(OpenFailureText(131340),
            "[ OpenIPDev ]\nファイルタイプエラーが発生しました\n( ファイルサイズ < 256B )");
}

TEST(BoardErrors, EnumerationTableIsItsOwn) {
  // Some codes of the open table choose another text here: 131330 gives kNoKtUnit instead of
  // kDriverNotRunning, and 131329 and 131336 fall back to the general driver error.
  const std::pair<std::int32_t, std::uint32_t> table[] = {
      {131330, string_id::kNoKtUnit},
      {131331, string_id::kOpenCommandFailed},
      {131332, string_id::kBoardCountReadFailed},
      {131333, string_id::kBoardNumberReadFailed},
      {131334, string_id::kDuplicateBoardNumber},
      {131587, string_id::kBoardLibraryError},
      {131336, string_id::kDriverError},
      {131329, string_id::kDriverError},
      {0, string_id::kDriverError},
  };
  for (const auto& [code, id] : table)
    EXPECT_EQ(EnumerationFailureStringId(code), id) << code;
  EXPECT_EQ(EnumerationFailureText(131330),
            "[ EnumAttachIPDev ]\nＫＴユニットを認識できませんでした");
}

TEST(BoardErrors, ShowSystemErrorUsesTheSystemTextOrNothing) {
  testing::RecordingMessagePort messages;
  errno = 0;
  // With errno 0 there is no system text to show, so the result is -1 and the port stays
  // untouched.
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
  // A real errno value brings the system's text under the error caption. Zero and kNoSystemReason
  // both bring the text of the string id passed in, under the plain caption.
  const Case cases[] = {
      {EACCES, "Lumora2 Error", std::strerror(EACCES)},
      {0, "Lumora2", "キャプチャに失敗しました"},
      {kNoSystemReason, "Lumora2", "キャプチャに失敗しました"},
  };
  for (const Case& c : cases) {
    // A new port for each case keeps the count of one message true for that case alone.
    testing::RecordingMessagePort messages;
    errno = ENOENT;  // only the recorded code counts, not whatever errno holds now
    ReportFailure(messages, MessageIcon::kWarning, c.error, string_id::kCaptureFailed);
    ASSERT_EQ(messages.shown.size(), 1u) << c.error;
    EXPECT_EQ(messages.shown[0].caption, c.caption) << c.error;
    EXPECT_EQ(messages.shown[0].text, c.text) << c.error;
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::kWarning) << c.error;
  }
}

}  // namespace
}  // namespace lumora
