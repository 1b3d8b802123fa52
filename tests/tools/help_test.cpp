// Every command-line program run as a user would: --help (and -h, help, --version where they
// exist) answers on standard output with status 0 and nothing on standard error; a bad option or
// a missing argument answers with a short usage on standard error, status 2 and nothing on
// standard output. Nothing here needs a board emulator, a display or a camera.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "lumora_version.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace lumora {
namespace {

enum class Answer { kHelp, kBadUsage };

// One row of the tables below. The arguments leave out the program's own name, which the test puts
// in front, and the expected text is only a part of the answer, so other wording in a help text
// can change without touching its row.
struct Case {
  const char* program;
  std::vector<std::string> arguments;
  Answer answer;
  const char* expected;  // a text the answer contains
};

// For gtest's messages: the command line.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.program;
  // Quotes around each argument keep an empty one, or one with a space, visible: /x/kt410-board
  // 'signal' '--board' '0'.
  for (const std::string& argument : c.arguments)
    *out << " '" << argument << "'";
}

std::string ProgramName(const std::string& path) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so a bare name comes back
  // whole.
  return path.substr(path.find_last_of('/') + 1);
}

// "kt410_board_signal_opt_help": the program and its arguments, for the test's name.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  // gtest wants names of letters, digits and underscores, unique within a suite. On kt410-board,
  // signal --board 0 --rgb becomes kt410_board_signal_opt_board_0_opt_rgb. Two rows of one table
  // that differ only in punctuation or in the number of leading dashes would get the same name, so
  // -x and --x cannot stand side by side.
  std::string name = ProgramName(info.param.program);
  for (std::string argument : info.param.arguments) {
    const std::size_t dashes = argument.find_first_not_of('-');
    // Position 0 means no leading dash, so the word stays as it is. npos means an empty word or
    // one of dashes alone, where substr would throw. The opt_ marks an option, so that --bogus and
    // bogus stay apart once the dashes are gone.
    if (dashes != 0 && dashes != std::string::npos)
      argument = "opt_" + argument.substr(dashes);
    name += "_" + argument;
  }
  for (char& c : name) {
    // The cast is needed because isalnum is undefined for a negative char.
    if (!std::isalnum(static_cast<unsigned char>(c)))
      c = '_';
  }
  return name;
}

class HelpTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no program is started with
    // settings that point at an empty path.
    ASSERT_FALSE(folder_.path().empty());
    // No emulator, no runtime state of other tests: a socket nobody serves, a folder of our own.
    ::setenv("LUMORA2_BOARD_SOCKET", (folder_ / "nobody.sock").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  // Made anew for each case, since gtest builds a fixture object per test. It outlives the process
  // object, which is local to the test body, so the folder is still there until that object is
  // gone.
  testing::TempDir folder_{"lumora2-help"};
};

TEST_P(HelpTest, AnswersOnTheRightStream) {
  const Case& c = GetParam();
  // The program's path is argv[0], as a shell would pass it.
  std::vector<std::string> argv = {c.program};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  testing::Process process(folder_.path(), argv);
  ASSERT_TRUE(process.started());
  // A program that took the words for a real run would not end: stop it and fail.
  if (!testing::Eventually([&] { return !process.Running(); }))
    process.Kill(SIGKILL);
  // Both texts are read only after the program has ended, so that what is compared is the whole
  // answer and not a part of it.
  const int status = process.Wait();
  const std::string out = process.Stdout();
  const std::string err = process.Stderr();
  if (c.answer == Answer::kHelp) {
    // The messages show the other stream on purpose: a program that wrongly fails usually says why
    // on standard error, and one that wrongly accepts its words shows on standard output what it
    // did.
    EXPECT_EQ(status, 0) << err;
    EXPECT_NE(out.find(c.expected), std::string::npos) << out;
    // The stream must be quite empty, so even a library's warning at start-up fails the case.
    EXPECT_EQ(err, "");
  } else {
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(err.find(c.expected), std::string::npos) << err;
    // Keeps a script that reads the program's output from taking a usage text for data.
    EXPECT_EQ(out, "");
  }
}

constexpr Answer kHelp = Answer::kHelp;
constexpr Answer kBad = Answer::kBadUsage;

// LUMORA2_VERSION is a string literal, so it joins the text before it at compile time and the row
// follows the version by itself.
const Case kLumora2[] = {
    {LUMORA2_PATH, {"--help"}, kHelp, "usage: lumora2"},
    {LUMORA2_PATH, {"--version"}, kHelp, "Lumora2 Version " LUMORA2_VERSION},
};

// Rows that name a known command expect that command's own usage, while an unknown or missing
// command only has to give a text with the common beginning. The files a.lst, a.bmp and a.avi are
// not created by the test: the bad option has to be refused with a usage, whether or not the file
// exists.
const Case kInspect[] = {
    {LUMORA2_INSPECT_PATH, {"--help"}, kHelp, "usage: lumora2-inspect COMMAND"},
    {LUMORA2_INSPECT_PATH, {"-h"}, kHelp, "usage: lumora2-inspect COMMAND"},
    {LUMORA2_INSPECT_PATH, {"--version"}, kHelp, LUMORA2_VERSION},
    {LUMORA2_INSPECT_PATH, {"list", "--help"}, kHelp, "usage: lumora2-inspect list"},
    {LUMORA2_INSPECT_PATH, {"folder", "--help"}, kHelp, "usage: lumora2-inspect folder"},
    {LUMORA2_INSPECT_PATH, {"picture", "--help"}, kHelp, "usage: lumora2-inspect picture"},
    {LUMORA2_INSPECT_PATH, {"movie", "--help"}, kHelp, "usage: lumora2-inspect movie"},
    {LUMORA2_INSPECT_PATH, {"cameras", "--help"}, kHelp, "usage: lumora2-inspect cameras"},
    {LUMORA2_INSPECT_PATH, {"camera", "-h"}, kHelp, "usage: lumora2-inspect camera"},
    {LUMORA2_INSPECT_PATH, {}, kBad, "usage: lumora2-inspect"},
    {LUMORA2_INSPECT_PATH, {"--bogus"}, kBad, "usage: lumora2-inspect"},
    {LUMORA2_INSPECT_PATH, {"bogus"}, kBad, "usage: lumora2-inspect"},
    {LUMORA2_INSPECT_PATH, {"list", "--bogus", "a.lst"}, kBad, "usage: lumora2-inspect list"},
    {LUMORA2_INSPECT_PATH, {"folder", "--bogus", "/tmp"}, kBad, "usage: lumora2-inspect folder"},
    {LUMORA2_INSPECT_PATH, {"picture", "--bogus", "a.bmp"}, kBad, "usage: lumora2-inspect picture"},
    {LUMORA2_INSPECT_PATH, {"movie", "--bogus", "a.avi"}, kBad, "usage: lumora2-inspect movie"},
    {LUMORA2_INSPECT_PATH, {"cameras", "--bogus"}, kBad, "usage: lumora2-inspect cameras"},
    {LUMORA2_INSPECT_PATH, {"camera", "0", "--bogus", "1"}, kBad, "usage: lumora2-inspect camera"},
};

// Where a row expects a sentence such as "--timeout wants milliseconds", it checks that the
// program names the actual mistake. The -5 there must be taken as the value of --timeout and
// refused. Other rows leave an option without its value (launch --timeout) or give a word where a
// number belongs (--board x).
const Case kHost[] = {
    {LUMORA2_HOST_PATH, {"--help"}, kHelp, "lumora2-host launch"},
    {LUMORA2_HOST_PATH, {"-h"}, kHelp, "lumora2-host send"},
    {LUMORA2_HOST_PATH, {"--version"}, kHelp, LUMORA2_VERSION},
    {LUMORA2_HOST_PATH, {"launch", "--help"}, kHelp, "lumora2-host launch"},
    {LUMORA2_HOST_PATH, {"send", "--help"}, kHelp, "lumora2-host send"},
    {LUMORA2_HOST_PATH, {"status", "--help"}, kHelp, "lumora2-host status"},
    {LUMORA2_HOST_PATH, {"journal", "--help"}, kHelp, "lumora2-host journal"},
    {LUMORA2_HOST_PATH, {"launch", "--timeout", "-5", "0"}, kBad, "--timeout wants milliseconds"},
    {LUMORA2_HOST_PATH, {"journal", "--board", "0"}, kBad, "journal wants --board and --task"},
    {LUMORA2_HOST_PATH, {}, kBad, "usage:"},
    {LUMORA2_HOST_PATH, {"--bogus"}, kBad, "usage:"},
    {LUMORA2_HOST_PATH, {"bogus"}, kBad, "usage:"},
    {LUMORA2_HOST_PATH, {"launch", "--bogus"}, kBad, "lumora2-host launch"},
    {LUMORA2_HOST_PATH, {"launch", "--timeout"}, kBad, "lumora2-host launch"},
    {LUMORA2_HOST_PATH, {"send", "--bogus"}, kBad, "lumora2-host send"},
    {LUMORA2_HOST_PATH, {"status", "--board"}, kBad, "lumora2-host status"},
    {LUMORA2_HOST_PATH, {"status", "--board", "x"}, kBad, "lumora2-host status"},
    {LUMORA2_HOST_PATH, {"send", "--program", "x"}, kBad, "lumora2-host send"},
};

// The row for --bogus carries a value, so it is the unknown name that is refused and not a missing
// value. --boards is tried both without a value and with one that is no number.
const Case kBoardd[] = {
    {KT410_BOARDD_PATH, {"--help"}, kHelp, "usage: kt410-boardd"},
    {KT410_BOARDD_PATH, {"-h"}, kHelp, "--library-version"},
    {KT410_BOARDD_PATH, {"--bogus", "1"}, kBad, "usage: kt410-boardd"},
    {KT410_BOARDD_PATH, {"--boards"}, kBad, "usage: kt410-boardd"},
    {KT410_BOARDD_PATH, {"--boards", "x"}, kBad, "usage: kt410-boardd"},
};

// The two leading spaces in many expected texts tie the match to an indented line of the usage, so
// that a mention of the word inside a sentence does not count. No emulator serves the socket
// during these tests, so each answer has to come from the words alone: signal is refused without
// --board, without --image, and with a rate of 0.
const Case kBoard[] = {
    {KT410_BOARD_PATH, {"--help"}, kHelp, "usage: kt410-board"},
    {KT410_BOARD_PATH, {"-h"}, kHelp, "close-request"},
    {KT410_BOARD_PATH, {"help"}, kHelp, "fail-open"},
    {KT410_BOARD_PATH, {"ping", "--help"}, kHelp, "  ping"},
    {KT410_BOARD_PATH, {"boards", "--help"}, kHelp, "  boards"},
    {KT410_BOARD_PATH, {"signal", "--help"}, kHelp, "  signal --board B"},
    {KT410_BOARD_PATH, {"close-request", "--help"}, kHelp, "  close-request --board B"},
    {KT410_BOARD_PATH, {"down", "--help"}, kHelp, "  down --board B"},
    {KT410_BOARD_PATH, {"up", "-h"}, kHelp, "up --board B"},
    {KT410_BOARD_PATH, {"fail-open", "--help"}, kHelp, "  fail-open --board B"},
    {KT410_BOARD_PATH, {"dump", "--help"}, kHelp, "  dump --board B"},
    {KT410_BOARD_PATH, {"log", "--help"}, kHelp, "  log [--clear | --take]"},
    {KT410_BOARD_PATH, {}, kBad, "usage: kt410-board"},
    {KT410_BOARD_PATH, {"bogus"}, kBad, "usage: kt410-board"},
    {KT410_BOARD_PATH, {"ping", "--bogus"}, kBad, "  ping"},
    {KT410_BOARD_PATH, {"boards", "extra"}, kBad, "  boards"},
    {KT410_BOARD_PATH, {"signal", "--board", "0", "--rgb"}, kBad, "  signal --board B"},
    {KT410_BOARD_PATH, {"signal", "--image", "1"}, kBad, "  signal --board B"},
    {KT410_BOARD_PATH, {"signal", "--board", "0"}, kBad, "--image is needed"},
    {KT410_BOARD_PATH, {"signal", "--board", "0", "--rate", "0"}, kBad, "[--rate R]"},
    {KT410_BOARD_PATH, {"signal", "--board", "0", "--timeout", "x"}, kBad, "[--timeout MS]"},
    {KT410_BOARD_PATH, {"close-request"}, kBad, "  close-request --board B"},
    {KT410_BOARD_PATH, {"down", "--board"}, kBad, "  down --board B"},
    {KT410_BOARD_PATH, {"up", "--bogus"}, kBad, "up --board B"},
    {KT410_BOARD_PATH, {"fail-open", "--code"}, kBad, "  fail-open --board B"},
    {KT410_BOARD_PATH, {"dump", "--board", "0", "--image", "1"}, kBad, "  dump --board B"},
    {KT410_BOARD_PATH, {"log", "--all"}, kBad, "  log [--clear | --take]"},
};

// Every option a program's --help names is in its manual page (synopsis, options or commands),
// and every option there is in --help: the page and the program agree. --help itself is left
// out, since not every usage text names it.
struct ManCase {
  const char* program;
  // The page's file name without .scd but with its section number: lumora2.1 is read from
  // lumora2.1.scd.
  const char* page;
};

void PrintTo(const ManCase& c, std::ostream* out) {
  *out << c.program << " / " << c.page;
}

// Every "--" followed by a lower-case letter and then letters or dashes, but --help. (Scanned by
// hand: std::regex does not build warning-free in the sanitizer builds.)
std::set<std::string> Options(const std::string& text) {
  // A plain range check, so the locale has no say. A capital, a digit, a space or a bracket ends
  // an option: "[--rate R]" gives --rate.
  const auto letter = [](char c) { return c >= 'a' && c <= 'z'; };
  std::set<std::string> options;
  std::size_t at = text.find("--");
  while (at != std::string::npos) {
    std::size_t end = at + 2;
    if (end < text.size() && letter(text[end])) {
      // Dashes inside the name belong to it, so --library-version is kept as one option.
      while (end < text.size() && (letter(text[end]) || text[end] == '-'))
        ++end;
      const std::string option = text.substr(at, end - at);
      // Only the exact word is left out; a longer option that begins with --help would still be
      // compared.
      if (option != "--help")
        options.insert(option);
      at = text.find("--", end);
    } else {
      // Moves on by one character and not two, so that a longer run of dashes is not skipped over:
      // in "---foo" the first pair is followed by a dash, and the next search finds --foo.
      at = text.find("--", at + 1);
    }
  }
  return options;
}

// Gives the text of the three sections that have to list options. An option mentioned only under
// another heading therefore does not count as documented. A page that cannot be opened gives an
// empty text, which the test reports as a missing page.
std::string ManSections(const std::string& page) {
  std::ifstream in(std::string(LUMORA_MAN_DIR) + "/" + page + ".scd");
  std::string text;
  std::string line;
  // Off at first, so the lines before the first heading are passed over.
  bool on = false;
  while (std::getline(in, line)) {
    // Each top-level heading decides anew whether lines are taken, and is not taken itself. A "##
    // " subheading does not match here, so it stays part of its section. The comparison is exact:
    // a trailing space after "# OPTIONS" would drop that section.
    if (line.starts_with("# "))
      on = line == "# SYNOPSIS" || line == "# OPTIONS" || line == "# COMMANDS";
    else if (on)
      text += line + "\n";
  }
  return text;
}

class ManPageTest : public ::testing::TestWithParam<ManCase> {};

TEST_P(ManPageTest, NamesTheOptionsHelpNames) {
  testing::TempDir folder("lumora2-man");
  ::setenv("LUMORA2_BOARD_SOCKET", (folder / "nobody.sock").c_str(), 1);
  testing::Process process(folder.path(), {GetParam().program, "--help"});
  // Stops here on failure, because without a proper help text every option of the page would be
  // reported as missing from --help.
  ASSERT_EQ(process.Wait(), 0);
  const std::set<std::string> help = Options(process.Stdout());
  const std::set<std::string> man = Options(ManSections(GetParam().page));
  // An empty set also arises when the page exists but names no option in those sections. Stopping
  // gives one clear message in place of one for each option.
  ASSERT_FALSE(man.empty()) << "no page " << GetParam().page;
  // EXPECT and not ASSERT in both loops, so a single run lists every difference. Each loop finds
  // what the other cannot: an option dropped from the program but still in its page shows only in
  // the second.
  for (const std::string& option : help)
    EXPECT_TRUE(man.contains(option)) << option << " is in --help but not in " << GetParam().page;
  for (const std::string& option : man)
    EXPECT_TRUE(help.contains(option))
        << option << " is in " << GetParam().page << " but not in --help";
}

// A new program needs a row here for its page to be compared, besides its table of cases for
// HelpTest.
const ManCase kManPages[] = {
    {LUMORA2_PATH, "lumora2.1"},           {LUMORA2_INSPECT_PATH, "lumora2-inspect.1"},
    {LUMORA2_HOST_PATH, "lumora2-host.1"}, {KT410_BOARDD_PATH, "kt410-boardd.1"},
    {KT410_BOARD_PATH, "kt410-board.1"},
};
// "lumora2_host_1": the page, for the test's name.
std::string PageName(const ::testing::TestParamInfo<ManCase>& param) {
  std::string name = param.param.page;
  for (char& c : name) {
    // Turns the dash and the dot of a page name into underscores, as gtest does not accept them in
    // a test name.
    if (!std::isalnum(static_cast<unsigned char>(c)))
      c = '_';
  }
  return name;
}
INSTANTIATE_TEST_SUITE_P(Programs, ManPageTest, ::testing::ValuesIn(kManPages), PageName);

INSTANTIATE_TEST_SUITE_P(Lumora2, HelpTest, ::testing::ValuesIn(kLumora2), CaseName);
INSTANTIATE_TEST_SUITE_P(Inspect, HelpTest, ::testing::ValuesIn(kInspect), CaseName);
INSTANTIATE_TEST_SUITE_P(Host, HelpTest, ::testing::ValuesIn(kHost), CaseName);
INSTANTIATE_TEST_SUITE_P(Boardd, HelpTest, ::testing::ValuesIn(kBoardd), CaseName);
INSTANTIATE_TEST_SUITE_P(Board, HelpTest, ::testing::ValuesIn(kBoard), CaseName);

}  // namespace
}  // namespace lumora
