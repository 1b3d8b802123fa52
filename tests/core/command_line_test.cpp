/*
 * Pins how process arguments become a launch form, a parameter record and a mask of refused
 * fields. The host cases mostly start from one valid nine-argument line and change single entries,
 * so a set bit can be traced to the argument that caused it. Number reading is also tested by
 * itself, because the range tests are sound only if huge values saturate instead of wrapping into
 * range. Length limits apply before a value is interpreted, and a text that is too long is refused
 * whole.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

#include <limits>

namespace lumora {
namespace {

using Args = std::vector<std::u16string>;

// Nine valid host arguments; tests replace one or more of them.
Args HostArgs() {
  // In order: board, type, parameter name, loop mode, sx, sy, xlng, ylng and event name. Argument
  // n sits at index n - 1.
  return {u"0", u"1", u"5", u"0", u"0", u"0", u"640", u"480", u"HostEvent"};
}

TEST(CommandLine, ChoosesTheLaunchForm) {
  struct Case {
    const char* what;
    Args args;
    LaunchForm form;
    std::int32_t board;
    bool has_folder;
  };
  // The argument count decides first: seven or more make the host form. Below that, a first
  // argument with text makes the unit form, while none or an empty one leaves the plain form with
  // board -1. A non-empty second argument is the folder, so the six-argument case takes "x" as its
  // folder and ignores the rest.
  const Case cases[] = {
      {"no arguments", {}, LaunchForm::kPlain, -1, false},
      {"unit number", {u"3"}, LaunchForm::kUnit, 3, false},
      {"unit and folder", {u"3", u"/data/pics"}, LaunchForm::kUnit, 3, true},
      {"empty first argument, folder", {u"", u"/data/pics"}, LaunchForm::kPlain, -1, true},
      {"empty first and second", {u"", u""}, LaunchForm::kPlain, -1, false},
      {"unit text without digits", {u"abc"}, LaunchForm::kUnit, 0, false},
      {"unit number is not range-tested", {u"99"}, LaunchForm::kUnit, 99, false},
      {"six arguments are a unit form",
       {u"2", u"x", u"3", u"4", u"5", u"6"},
       LaunchForm::kUnit,
       2,
       true},
      {"seven arguments are a host form",
       {u"2", u"1", u"3", u"0", u"0", u"0", u"640"},
       LaunchForm::kHost,
       2,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.form, c.form);
    EXPECT_EQ(line.param.board, c.board);
    EXPECT_EQ(line.folder.has_value(), c.has_folder);
    EXPECT_FALSE(line.folder_too_long);
  }
  EXPECT_EQ(*ParseCommandLine({u"", u"/data/pics"}).folder, u"/data/pics");
}

TEST(CommandLine, HostFormFillsTheRecord) {
  CommandLine line = ParseCommandLine(HostArgs());
  ASSERT_EQ(line.form, LaunchForm::kHost);
  EXPECT_EQ(line.launch_error, 0);
  EXPECT_EQ(line.param.board, 0);
  EXPECT_EQ(line.param.type, SourceType::kCamera);
  EXPECT_EQ(FieldText(line.param.param_name), u"5");
  EXPECT_EQ(line.param.loop_mode, 0);
  EXPECT_EQ(line.param.sx, 0);
  EXPECT_EQ(line.param.sy, 0);
  EXPECT_EQ(line.param.xlng, 640);
  EXPECT_EQ(line.param.ylng, 480);
  EXPECT_EQ(FieldText(line.param.event_name), u"HostEvent");
  EXPECT_FALSE(line.folder.has_value());
}

TEST(CommandLine, HostFormWithMissingOrExtraArguments) {
  const Args host = HostArgs();
  // Seven is the smallest host form. The missing ylng stays 0 without an error bit, although a
  // written "0" in that place sets kYlng.
  Args seven(host.begin(), host.begin() + 7);
  CommandLine line = ParseCommandLine(seven);
  EXPECT_EQ(line.launch_error, 0);
  EXPECT_EQ(line.param.xlng, 640);
  EXPECT_EQ(line.param.ylng, 0);
  EXPECT_TRUE(FieldEmpty(line.param.event_name));

  Args eight(host.begin(), host.begin() + 8);
  line = ParseCommandLine(eight);
  EXPECT_EQ(line.launch_error, 0);
  EXPECT_EQ(line.param.ylng, 480);
  EXPECT_TRUE(FieldEmpty(line.param.event_name));

  Args eleven = HostArgs();
  // Entries after the ninth are ignored, so neither the text nor the negative number sets a bit.
  eleven.push_back(u"junk");
  eleven.push_back(u"-5");
  line = ParseCommandLine(eleven);
  EXPECT_EQ(line.launch_error, 0);
  EXPECT_EQ(FieldText(line.param.event_name), u"HostEvent");
}

TEST(CommandLine, EachBadFieldSetsItsBitAndKeepsItsInitialValue) {
  struct Case {
    std::size_t argument;  // 1-based
    std::u16string value;
    std::uint8_t bits;
  };
  // The pairs sit on the edges of the ranges: board 15 passes and 16 fails, sx 2047 passes and
  // 2048 fails. Sizes are shifted by one: xlng accepts 2048 and refuses 0. A camera's parameter
  // name has to be a single digit, so "7" passes while "10" and the empty text fail. An empty
  // event name sets no bit.
  const Case cases[] = {
      {1, u"16", launch_error::kBoard},
      {1, u"-1", launch_error::kBoard},
      {1, u"15", 0},
      {2, u"0", launch_error::kType},
      {2, u"4", launch_error::kType},
      {3, u"10", launch_error::kParamName},
      {3, u"x", launch_error::kParamName},
      {3, u"", launch_error::kParamName},
      {3, u"7", 0},
      {4, u"2", launch_error::kLoopMode},
      {4, u"1", 0},
      {5, u"2048", launch_error::kSx},
      {5, u"2047", 0},
      {6, u"-1", launch_error::kSy},
      {7, u"0", launch_error::kXlng},
      {7, u"2048", 0},
      {8, u"2049", launch_error::kYlng},
      {8, u"1", 0},
      {9, u"", 0},
  };
  for (const Case& c : cases) {
    Args args = HostArgs();
    args[c.argument - 1] = c.value;
    SCOPED_TRACE(testing::Message() << "argument " << c.argument);
    CommandLine line = ParseCommandLine(args);
    EXPECT_EQ(line.launch_error, c.bits);
  }
  Args args = HostArgs();
  args[0] = u"16";
  args[6] = u"0";
  CommandLine line = ParseCommandLine(args);
  // A refused number isn't stored: the board stays at -1 instead of 16, and xlng stays 0.
  EXPECT_EQ(line.param.board, -1);
  EXPECT_EQ(line.param.xlng, 0);
}

TEST(CommandLine, SeveralBadFieldsGiveTheUnionOfTheirBits) {
  Args args = HostArgs();
  args[0] = u"99";
  args[3] = u"2";
  args[7] = u"0";
  EXPECT_EQ(ParseCommandLine(args).launch_error,
            launch_error::kBoard | launch_error::kLoopMode | launch_error::kYlng);
  // The camera digit rule runs only for an accepted type 1, so "x" passes here.
  Args all_bad = {u"-1", u"9", u"x", u"9", u"-1", u"5000", u"0", u"99999", u"e"};
  // Eight arguments own one bit each and the event name has none, so the full mask is 0xFF. Type 9
  // is refused, which keeps the digit rule from running and leaves out kParamName.
  EXPECT_EQ(ParseCommandLine(all_bad).launch_error, 0xFF & ~launch_error::kParamName);
}

TEST(CommandLine, DigitRuleAppliesOnlyToAnAcceptedCameraType) {
  Args args = HostArgs();
  args[1] = u"4";  // rejected type: argument 3 is plain text
  args[2] = u"not a digit";
  CommandLine line = ParseCommandLine(args);
  EXPECT_EQ(line.launch_error, launch_error::kType);
  EXPECT_EQ(FieldText(line.param.param_name), u"not a digit");

  args[1] = u"2";  // movie: any text
  EXPECT_EQ(ParseCommandLine(args).launch_error, 0);

  args[1] = u"1";  // camera: copied even though invalid
  line = ParseCommandLine(args);
  // The bit and the copied text coexist here, so a filled param_name doesn't mean it was accepted;
  // callers have to look at launch_error.
  EXPECT_EQ(line.launch_error, launch_error::kParamName);
  EXPECT_EQ(FieldText(line.param.param_name), u"not a digit");
}

TEST(CommandLine, ArgumentsTooLongForAFieldAreRefusedNotCut) {
  // A text field has 260 units and one is kept for the terminator, so 259 characters fit and 260
  // don't.
  const std::u16string long_text(260, u'a');
  const std::u16string longest_fitting(259, u'a');

  Args args = HostArgs();
  args[1] = u"2";
  args[2] = long_text;
  CommandLine line = ParseCommandLine(args);
  EXPECT_EQ(line.launch_error, launch_error::kParamName);
  EXPECT_TRUE(FieldEmpty(line.param.param_name));

  args[2] = longest_fitting;
  EXPECT_EQ(ParseCommandLine(args).launch_error, 0);

  args = HostArgs();
  // Leading blanks are skipped when a number is read, so without the length test this would pass
  // as 5.
  args[4] = std::u16string(300, u' ') + u"5";  // a valid number hidden in a too-long argument
  EXPECT_EQ(ParseCommandLine(args).launch_error, launch_error::kSx);

  args = HostArgs();
  args[8] = long_text;  // no bit of its own: the event name stays empty and cannot be opened
  line = ParseCommandLine(args);
  EXPECT_EQ(line.launch_error, 0);
  EXPECT_TRUE(FieldEmpty(line.param.event_name));

  // In the unit form an oversized folder is reported by a flag of its own, and no folder is set.
  line = ParseCommandLine({u"3", long_text});
  EXPECT_TRUE(line.folder_too_long);
  EXPECT_FALSE(line.folder.has_value());
  line = ParseCommandLine({u"3", longest_fitting});
  EXPECT_FALSE(line.folder_too_long);
  EXPECT_EQ(line.folder->size(), 259u);
}

// Reading skips leading blanks, takes at most one sign and stops at the first character that isn't
// a digit. If no digit follows directly, as in "- 7" or "--7", the result is 0. Values outside the
// 32-bit range stick to its nearer end.
TEST(ReadNumberArgument, ReadsLikeTheHostExpectsOnHostileInput) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const std::pair<std::u16string, std::int32_t> cases[] = {
      {u"12abc", 12},
      {u"abc", 0},
      {u"", 0},
      {u"   \t42", 42},
      {u"+7", 7},
      {u"-7", -7},
      {u"- 7", 0},
      {u"--7", 0},
      {u"+", 0},
      {u"0007", 7},
      {u"2147483647", kMax},
      {u"2147483648", kMax},
      {u"-2147483648", kMin},
      {u"-2147483649", kMin},
      {u"99999999999999999999999999999999999999", kMax},
      {u"-99999999999999999999999999999999999999", kMin},
      {u"4294967296", kMax},  // must not wrap round to 0
      // More than 19 digits: the magnitude saturates and never overflows 64 bits (2^64 + 5 and
      // 2 x 2^64 + 5 would wrap round to 5, 2^64 - 1 to -1).
      {u"18446744073709551621", kMax},
      {u"36893488147419103237", kMax},
      {u"-18446744073709551621", kMin},
      {u"-18446744073709551615", kMin},
      {u"１２", 0},  // full-width digits are not digits
  };
  for (const auto& [text, value] : cases) {
    // The narrowed copy is just a label for a failure message; characters outside ASCII don't
    // survive it.
    EXPECT_EQ(ReadNumberArgument(text), value) << std::string(text.begin(), text.end());
  }
}

// Both numbers saturate to 2147483647, above the board limit of 15 and the size limit of 2048.
// Wrapped, they would have given the valid values 0 and 1024.
TEST(CommandLine, HugeNumbersFailEveryRangeTest) {
  Args args = HostArgs();
  args[0] = u"4294967296";  // would be 0 if it wrapped
  args[6] = u"4294968320";  // would be 1024 if it wrapped
  EXPECT_EQ(ParseCommandLine(args).launch_error, launch_error::kBoard | launch_error::kXlng);
}

TEST(CommandLine, ArgvIsReadAsUtf8) {
  const char* argv[] = {"lumora2", "3", "/データ/画像", ""};
  Args args = ArgumentsFromArgv(4, argv);
  // Four argv entries give three arguments because the program name is dropped. The empty one is
  // kept, since an empty argument still holds its position.
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[1], u"/データ/画像");
  EXPECT_TRUE(args[2].empty());
}

}  // namespace
}  // namespace lumora
