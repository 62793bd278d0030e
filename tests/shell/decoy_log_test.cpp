// What the shell tells the owner's log, and when.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/decoy.h"
#include "simulated/simulated_pc.h"

namespace zudu {
namespace {

// Each record as "event text", in the order told.
class RecordingLog final : public DecoyLog {
 public:
  void record(LogEvent event, const Text& text) override {
    // Indexed by the numeric value of the event, so the names must stay in the order of LogEvent,
    // and a new event needs its name at the same place.
    static const char* const names[] = {"start",      "help",       "typed",
                                        "blank",      "wake",       "end code",
                                        "end break",  "end signal", "end terminal-lost",
                                        "end closed", "end killed"};
    std::string line = names[static_cast<int>(event)];
    // An event without text is recorded as its bare name, with no trailing blank; an empty command
    // line thus reads "typed".
    if (!text.isEmpty()) line += " " + std::string(text.data(), text.length());
    records.push_back(line);
  }
  std::vector<std::string> records;
};

TEST(DecoyLog, TellsEachMomentOfARun) {
  struct Case {
    const char* name;
    uint16_t windowsCheck;
    const char* tail;
    std::vector<Key> keys;
    std::vector<std::string> records;
  };
  // Turns a string into key presses, with '\n' standing for Enter.
  const auto keys = [](const std::string& typed) {
    std::vector<Key> all;
    for (const char c : typed) all.push_back(c == '\n' ? enterKey : keyOf(c));
    return all;
  };
  // Takes the first list by value and returns it extended, so calls can be nested to join several
  // lists.
  const auto then = [](std::vector<Key> first, const std::vector<Key>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  // Blanks are cut from the end of a line only: " ####" is recorded with its own leading blank
  // after the separating one, and is not taken as the code. In the blanked case "ab" never appears
  // as typed, and neither it nor the waking "x" stays in the line, or the "####" after them would
  // not end the run. The help screen gives a single record, without start or end.
  const Case cases[] = {
      {"the exit code at once", 0x1600, "", keys("####\n"), {"start C:\\TMP>", "end code"}},
      {"a command, trailing blanks gone",
       0x1600,
       "",
       keys("dir  \n####\n"),
       {"start C:\\TMP>", "typed dir", "end code"}},
      {"an empty line and blanks alone",
       0x1600,
       "",
       keys("\n   \n####\n"),
       {"start C:\\TMP>", "typed", "typed", "end code"}},
      {"wrong attempts at the code",
       0x1600,
       "",
       keys("###\n#### #\n ####\n####\n"),
       {"start C:\\TMP>", "typed ###", "typed #### #", "typed  ####", "end code"}},
      {"the line as typed, case kept",
       0x1600,
       "",
       keys("Cd \\Windows\n####\n"),
       {"start C:\\TMP>", "typed Cd \\Windows", "end code"}},
      {"blanked and woken",
       0x1600,
       "",
       then(then(keys("ab"), {escKey, keyOf('x')}), keys("####\n")),
       {"start C:\\TMP>", "blank", "wake", "end code"}},
      {"under Windows",
       0x0003,
       "",
       keys("ver\n####\n"),
       {"start C:\\WINDOWS>", "typed ver", "end code"}},
      {"the help screen", 0x1600, "/?", {}, {"help"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedPc pc;
    pc.setCurrentDirectory("C:\\TMP");
    pc.setWindowsCheckResult(c.windowsCheck);
    pc.setCommandTail(c.tail);
    for (const Key& key : c.keys) pc.type(key);
    RecordingLog log;
    // The help case ends too, although it has no keys at all.
    EXPECT_TRUE(pc.runDecoy(defaultExitCode, log).ended);
    EXPECT_EQ(log.records, c.records);
  }
}

// The script runs out after one key. The "a" is not recorded either, because a line is told only
// once Enter completes it.
TEST(DecoyLog, AStillRunningDecoyHasNoEnd) {
  SimulatedPc pc;
  pc.setCurrentDirectory("C:\\TMP");
  pc.type(keyOf('a'));
  RecordingLog log;
  EXPECT_FALSE(pc.runDecoy(defaultExitCode, log).ended);
  EXPECT_EQ(log.records, std::vector<std::string>{"start C:\\TMP>"});
}

// Plays the same session on a fresh PC with and without a log, and compares the final screen and
// cursor. The keys pass through a command, blanking, waking and the exit code, so a record made at
// one of those moments must not disturb what is shown.
TEST(DecoyLog, WithoutALogTheScreensAreTheSame) {
  const auto run = [](DecoyLog* log) {
    SimulatedPc pc;
    pc.setCurrentDirectory("C:\\DOS");
    for (const char c : std::string("dir\n")) pc.type(c == '\n' ? enterKey : keyOf(c));
    pc.type(escKey);
    pc.type(keyOf('x'));
    for (const char c : std::string("####\n")) pc.type(c == '\n' ? enterKey : keyOf(c));
    if (log != nullptr) {
      pc.runDecoy(defaultExitCode, *log);
    } else {
      pc.runDecoy();
    }
    return std::make_pair(pc.screen(), pc.cursor());
  };
  RecordingLog log;
  EXPECT_EQ(run(&log), run(nullptr));
}

}  // namespace
}  // namespace zudu
