// What both host programs share: 8.3 names and DOS paths, the exit code
// setting, the program's own options and the help screen as plain lines.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "program/dos_name.h"
#include "program/exit_code_setting.h"
#include "program/help_text.h"
#include "program/program_options.h"

namespace zudu {
namespace {

// A Text holds a length and no terminator, so both parts are passed on. Built from data() alone,
// the string would run on into bytes past the length, which are indeterminate.
std::string text(const Text& t) {
  return std::string(t.data(), t.length());
}

// getline drops each line end and gives no extra empty line for a final one, while blank lines
// inside count: "a\n\nb\n" gives "a", "" and "b". The tests below rely on this when they pick
// lines by index.
std::vector<std::string> linesOf(const std::string& lines) {
  std::vector<std::string> split;
  std::istringstream stream(lines);
  for (std::string line; std::getline(stream, line);) split.push_back(line);
  return split;
}

// A name that fits 8.3 is only put in upper case. Others keep up to six characters before "~1" and
// three after the last dot: archive.tar.gz loses its inner dot, is cut to ARCHIV and becomes
// ARCHIV~1.GZ. Dropping or replacing a character forces the "~1" even on a short name, as in "a b"
// to AB~1 and "a+b" to A_B~1. Replacement goes byte by byte, so the two UTF-8 bytes of an accented
// letter become two underscores.
TEST(ShortDosName, ShortensNamesTheWayDosToolsDo) {
  const struct {
    const char* longName;
    const char* dosName;
  } cases[] = {
      {"PROJECTS", "PROJECTS"},
      {"projects", "PROJECTS"},
      {"Documents", "DOCUME~1"},
      {"games", "GAMES"},
      {"notes.txt", "NOTES.TXT"},
      {"README.markdown", "README~1.MAR"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"my files", "MYFILE~1"},
      {"a b", "AB~1"},
      {".config", "CONFIG~1"},
      {".ssh", "SSH~1"},
      {"a+b", "A_B~1"},
      {"x[1]", "X_1_~1"},
      {"semi;colon", "SEMI_C~1"},
      {"it's(ok)", "IT'S(OK)"},
      {"tilde~", "TILDE~"},
      {"caf\xc3\xa9", "CAF__~1"},
      {"trailing.", "TRAILI~1"},
      {"12345678", "12345678"},
      {"123456789", "123456~1"},
      {"x.abcd", "X~1.ABC"},
      {"...", "_~1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.longName);
    EXPECT_EQ(shortDosName(c.longName), c.dosName);
  }
}

// The separator argument alone decides what divides components. With '/' a backslash is an
// ordinary character of the name, replaced like any other that DOS refuses, so a\b becomes the
// single component A_B~1.
TEST(DosPathOnDrive, NamesTheDirectoryOnTheDrive) {
  const struct {
    const char* name;
    char drive;
    const char* directory;
    char separator;
    const char* dosPath;
  } cases[] = {
      {"root", 'C', "", '/', "C:\\"},
      {"below the root", 'C', "home/ada/Documents", '/', "C:\\HOME\\ADA\\DOCUME~1"},
      {"lower-case drive", 'd', "games", '/', "D:\\GAMES"},
      {"backslashes divide", 'C', "Users\\Ada\\My Files", '\\', "C:\\USERS\\ADA\\MYFILE~1"},
      {"empty and dot components", 'E', "\\x\\.\\\\y\\", '\\', "E:\\X\\Y"},
      {"a backslash inside a name", 'C', "a\\b", '/', "C:\\A_B~1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(dosPathOnDrive(c.drive, c.directory, c.separator)), c.dosPath);
  }
}

TEST(DosPathOnDrive, StopsAtTheDeepestAncestorWithinSixtyThreeCharacters) {
  // Six names of eight characters and one of seven, with their
  // separators, make 61 characters after "C:\".
  std::string path;
  // Six times nine characters and the eight added next make 62. The leading separator is already
  // part of "C:\", which leaves the 61 expected below.
  for (int i = 0; i < 6; ++i) path += "/ABCDEFGH";
  path += "/ABCDEFG";
  const std::string sevenLevels = text(dosPathOnDrive('C', path, '/'));
  EXPECT_EQ(sevenLevels.size(), 3 + 61u);

  EXPECT_EQ(text(dosPathOnDrive('C', path + "/X", '/')), sevenLevels + "\\X")
      << "exactly 63 characters still fit";
  // The component is dropped whole, not cut to the one letter that would fit.
  EXPECT_EQ(text(dosPathOnDrive('C', path + "/XY", '/')), sevenLevels) << "64 characters do not";
  // Z alone would fit, since 61 + 2 is 63, so this case tells stopping at the first misfit from
  // skipping it and trying the next.
  EXPECT_EQ(text(dosPathOnDrive('C', path + "/XY/Z", '/')), sevenLevels)
      << "nothing below a component that did not fit";

  std::string deep;
  // The host path grows to 2700 characters, far beyond the 255 of a Text, so it cannot be copied
  // into one before it is shortened.
  for (int i = 0; i < 100; ++i) deep += "/a-very-long-directory-name";
  const std::string mapped = text(dosPathOnDrive('C', deep, '/'));
  EXPECT_LE(mapped.size(), 3 + longestDosDirectory);
  // Twelve characters are the drive's three, the eight of the first short name and the separator
  // after it, which shows that a further component follows.
  EXPECT_EQ(mapped.substr(0, 12), "C:\\A-VERY~1\\");
}

// A null environment pointer means the variable is not set, and only then does the build default
// count. A value that is set but refused, even an empty one, does not fall back to the default.
// The default has to pass the same checks.
TEST(ExitCodeSetting, TakesTheEnvironmentOverTheBuildDefault) {
  // 304 characters that begin with a valid code: the value is refused whole, not cut to fit. The
  // string is declared before the table because its row keeps only the c_str() pointer.
  const std::string tooLong = "####" + std::string(300, 'x');
  const struct {
    const char* name;
    const char* environment;
    const char* buildDefault;
    bool accepted;
    const char* chosen;
  } cases[] = {
      {"build default", nullptr, "####", true, "####"},
      {"environment wins", "ab12", "####", true, "ab12"},
      {"blank inside", "a b!", "####", true, "a b!"},
      {"leading blank", " abc", "####", true, " abc"},
      {"tilde and space range ends", "~  !", "####", true, "~  !"},
      {"empty value refused", "", "####", false, ""},
      {"too short", "abc", "####", false, ""},
      {"too long", "abcde", "####", false, ""},
      {"trailing blank could never be typed", "abc ", "####", false, ""},
      {"control character", "ab\tc", "####", false, ""},
      {"non-ascii", "ab\xc3\xa9", "####", false, ""},
      {"longer than a text holds", tooLong.c_str(), "####", false, ""},
      {"a default that could not be typed", nullptr, "ab ", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Text for each row, so that a code chosen by an earlier row cannot make a later one
    // pass.
    Text chosen;
    EXPECT_EQ(chooseExitCode(c.environment, c.buildDefault, chosen), c.accepted);
    // The Text is compared only after an acceptance; the empty strings in the refused rows are
    // fillers.
    if (c.accepted) {
      EXPECT_EQ(text(chosen), c.chosen);
    }
  }
}

// The program's name is argument 0, so an option alone means a count of two. The match is exact in
// case, blanks and length.
TEST(ProgramOption, OnlyAnOptionAloneIsTheProgramsOwn) {
  const struct {
    const char* name;
    std::vector<const char*> arguments;
    ProgramOption option;
  } cases[] = {
      {"--help", {"zudu", "--help"}, ProgramOption::usage},
      {"-h", {"zudu", "-h"}, ProgramOption::usage},
      {"--version", {"zudu", "--version"}, ProgramOption::version},
      {"no arguments", {"zudu"}, ProgramOption::none},
      {"the decoy's help switch", {"zudu", "/?"}, ProgramOption::none},
      {"/help starts the decoy", {"zudu", "/help"}, ProgramOption::none},
      {"-H is no option", {"zudu", "-H"}, ProgramOption::none},
      {"a blank before it", {"zudu", " --help"}, ProgramOption::none},
      {"a blank after it", {"zudu", "--help "}, ProgramOption::none},
      {"two arguments", {"zudu", "--help", "x"}, ProgramOption::none},
      {"after a tail", {"zudu", "x", "--version"}, ProgramOption::none},
      {"abbreviated", {"zudu", "--vers"}, ProgramOption::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // These vectors have no null pointer after the last argument, unlike the argv of main, so the
    // function has to go by the count.
    EXPECT_EQ(programOption(static_cast<int>(c.arguments.size()), c.arguments.data()), c.option);
  }
}

// Arguments are joined with one blank and leading blanks are then dropped: "" and "/h" join to "
// /h" and give "/h". Only blanks go, so a leading tab stays, and so does a trailing blank.
TEST(CommandTail, JoinsTheArgumentsWithoutLeadingBlanks) {
  const struct {
    const char* name;
    std::vector<const char*> arguments;
    const char* tail;
  } cases[] = {
      {"nothing", {"zudu"}, ""},
      {"help switch", {"zudu", "/?"}, "/?"},
      {"leading blanks go", {"zudu", "   /?"}, "/?"},
      {"trailing blank stays", {"zudu", "/? "}, "/? "},
      {"two arguments", {"zudu", "/H", "/h"}, "/H /h"},
      {"empty first argument", {"zudu", "", "/h"}, "/h"},
      {"tab stays", {"zudu", "\t/h"}, "\t/h"},
      {"all blanks", {"zudu", "   "}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        text(commandTailFromArguments(static_cast<int>(c.arguments.size()), c.arguments.data())),
        c.tail);
  }
  const std::string longArgument(400, 'x');
  const char* longArguments[] = {"zudu", longArgument.c_str()};
  EXPECT_EQ(commandTailFromArguments(2, longArguments).length(), Text::capacity);
}

TEST(UsageText, SaysHowToStartAndGetOutWithinEightyColumns) {
  const HostDetails host = {"zudu", "this terminal", "Elsewhere: end it there.\n", "man zudu"};
  const std::string usage = usageText(host, "ab1!");
  const std::vector<std::string> lines = linesOf(usage);
  // An ASSERT, because the lines are indexed below and a shorter text would be read past its end.
  ASSERT_GT(lines.size(), 6u);
  EXPECT_EQ(usage.back(), '\n');
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    EXPECT_LT(line.size(), 80u);
  }
  EXPECT_EQ(lines[0], "Usage:");
  EXPECT_EQ(lines[1], "  zudu             start the decoy DOS prompt in this terminal");
  EXPECT_EQ(lines[2], "  zudu /?          show the decoy's help screen (also /H or /h)");
  EXPECT_EQ(lines[4], "  zudu --version   show the version");
  // The parts that begin and end with a line end must stand as whole lines. The host's own
  // sentence brings its line end with it, so none may be added to it.
  for (const char* part : {"The exit code is ab1! unless", "ZUDU_EXIT_CODE", "Esc",
                           "\nElsewhere: end it there.\n", "\nMore: man zudu\n"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  // A longer name keeps the descriptions in one column.
  const HostDetails longer = {"zudu.exe", "this console", "", "README.md"};
  const std::vector<std::string> longerLines = linesOf(usageText(longer, "####"));
  ASSERT_GT(longerLines.size(), 4u);
  // The column of the descriptions follows the longest command, the one with --version: 2 + 8 + 1
  // + 9 characters and three blanks put it at 23 here, against 19 for the four-letter name.
  EXPECT_EQ(longerLines[3], "  zudu.exe --help      show this text (also -h)");
  EXPECT_EQ(longerLines[4].find("show"), longerLines[1].find("start"));

  EXPECT_EQ(versionText("zudu", "1.1.0"), "zudu 1.1.0\n");
}

// The exit code is filled in on two rows, 3 and 10. The title and the last row are compared only
// by their first 16 and 32 characters, so the rest of those rows may change without breaking the
// test.
TEST(HelpScreenText, HoldsTheHelpRowsWithTheExitCode) {
  const std::vector<std::string> rows = linesOf(helpScreenText("ab1!"));
  ASSERT_EQ(rows.size(), 23u);
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[1].substr(0, 16), "   ZUDU.COM v1.1");
  EXPECT_EQ(rows[3], "   Commands:  To start type: ZUDU <Enter>   To end: ab1! <Enter>");
  EXPECT_NE(rows[10].find("(ab1!)"), std::string::npos) << rows[10];
  EXPECT_EQ(rows[22].substr(0, 32), "   Comments/Suggestions welcome:");
}

}  // namespace
}  // namespace zudu
