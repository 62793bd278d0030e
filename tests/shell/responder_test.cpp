// The canned answers, chosen by the start of the upper-cased line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_matchers.h"
#include "shell/decoy.h"
#include "simulated/simulated_pc.h"

namespace zudu {
namespace {

std::vector<std::string> answerTo(const std::string& line, const std::string& prompt) {
  SimulatedPc pc;
  // Calls the responder without startDecoy, so the prompt text that the listing shows has to be
  // set by hand.
  Decoy decoy(pc, pc, defaultExitCode);
  decoy.promptText = prompt.c_str();
  respondToCommand(decoy, line.c_str());
  std::vector<std::string> rows = pc.screen();
  // Every line of an answer ends with a line end: the cursor is at the
  // start of the row below it.
  EXPECT_EQ(pc.cursorColumn(), 0);
  // Drops the blank rows below the answer; a last line without its line end would be cut off here
  // as well.
  rows.resize(pc.cursorRow());
  return rows;
}

std::vector<std::string> emptyDirectory(const std::string& prompt) {
  // The drive is simply the first character of the prompt, so for ">" it is ">" itself, and the
  // directory keeps the prompt's closing ">".
  return {" Volume in drive " + prompt.substr(0, 1) + " has no label",
          " Volume Serial Number is 1A91-657D", " Directory of " + prompt, "File not found"};
}

TEST(RespondToCommand, ChoosesTheAnswerByTheLineStart) {
  const std::vector<std::string> invalidDirectory = {"Invalid directory"};
  const std::vector<std::string> invalidDrive = {"Invalid drive specification"};
  const std::vector<std::string> badCommand = {"Bad command or file name"};
  const std::vector<std::string> listing = emptyDirectory("C:\\DOS>");
  struct Case {
    std::string line;
    // Refers to the vectors above, which therefore have to outlive the table.
    const std::vector<std::string>& answer;
  };
  // DIR and CD match as prefixes, so DIRT and CDROM count, but a leading blank defeats them. A
  // drive is recognised by a colon in second place, which takes "::" and "C:DIR" but not ":" alone
  // or "format c:".
  const Case cases[] = {
      {"dir", listing},           {"Dir", listing},
      {"DIR", listing},           {"DIRT", listing},
      {"DIR /W", listing},        {"DIRECTORY", listing},
      {"DIR A:", listing},        {"dIr\\..", listing},
      {"DI", badCommand},         {" DIR", badCommand},
      {" CD", badCommand},        {" A:", badCommand},
      {"CD", invalidDirectory},   {"cd\\", invalidDirectory},
      {"CD..", invalidDirectory}, {"CDROM", invalidDirectory},
      {"Cd x", invalidDirectory}, {"CHDIR", badCommand},
      {"MD", badCommand},         {"RD", badCommand},
      {"A:", invalidDrive},       {"c:", invalidDrive},
      {"C:", invalidDrive},       {"1:", invalidDrive},
      {"::", invalidDrive},       {"C:DIR", invalidDrive},
      {":", badCommand},          {"x", badCommand},
      {"C", badCommand},          {"format c:", badCommand},
      {"{IR", badCommand},        {"d`r", badCommand},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.line + "\"");
    EXPECT_EQ(answerTo(c.line, "C:\\DOS>"), c.answer);
  }
}

TEST(RespondToCommand, ListingNamesThePromptsDriveAndDirectory) {
  for (const std::string prompt :
       {"C:\\>", "D:\\GAMES\\TEST>", "E:\\WINDOWS>", ">", "\\WINDOWS>"}) {
    SCOPED_TRACE(prompt);
    EXPECT_EQ(answerTo("dir a:\\", prompt), emptyDirectory(prompt));
  }
}

}  // namespace
}  // namespace zudu
