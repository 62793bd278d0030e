/*
 * Recognises the options a host answers itself, joins the arguments into the decoy's command tail,
 * and builds the usage and version texts. Nothing is printed and no state is kept: each function
 * works from its parameters alone and returns its result to the caller.
 */
#include "program/program_options.h"

#include <string_view>

#include "program/exit_code_setting.h"

namespace zudu {

ProgramOption programOption(int argumentCount, const char* const* arguments) {
  // The count includes the program's name, so 2 means one argument; "zudu --help x" is no option.
  if (argumentCount != 2) return ProgramOption::none;
  const std::string_view only = arguments[1];
  if (only == "--help" || only == "-h") return ProgramOption::usage;
  if (only == "--version") return ProgramOption::version;
  return ProgramOption::none;
}

Text commandTailFromArguments(int argumentCount, const char* const* arguments) {
  Text tail;
  for (int index = 1; index < argumentCount; ++index) {
    if (index > 1) tail.append(' ');
    tail.append(Text(arguments[index]));
  }
  // Blanks are stripped after joining because an empty first argument also leaves one: "" and "/?"
  // join as " /?" and become "/?". A tail of blanks alone ends up empty.
  uint16_t firstKept = 0;
  while (firstKept < tail.length() && tail[firstKept] == ' ') ++firstKept;
  return Text(tail.data() + firstKept, static_cast<uint16_t>(tail.length() - firstKept));
}

std::string usageText(const HostDetails& host, const char* buildDefaultExitCode) {
  const std::string program = host.program;
  // One row for each way to start the program, the descriptions lined up
  // three columns behind the longest way, "  zudu --version".
  constexpr std::string_view longestTail = " --version";
  // For "zudu" this is 2 + 4 + 10 + 3 = 19.
  const size_t descriptionColumn = 2 + program.size() + longestTail.size() + 3;
  std::string usage = "Usage:\n";
  const auto way = [&](const char* tail, const std::string& description) {
    std::string row = "  " + program + tail;
    // resize pads a short row but would cut a long one, so a tail of more than 13 characters needs
    // a larger `longestTail`.
    row.resize(descriptionColumn, ' ');
    usage += row + description + "\n";
  };
  way("", std::string("start the decoy DOS prompt in ") + host.screen);
  way(" /?", "show the decoy's help screen (also /H or /h)");
  way(" --help", "show this text (also -h)");
  way(" --version", "show the version");
  usage += "\n";
  usage += "The decoy answers every command with a DOS error message, runs nothing,\n";
  usage += "blanks the screen on Esc, and ends when the exit code and Enter are typed.\n";
  // This shows the build's default, even when the environment variable is set.
  usage += std::string("The exit code is ") + buildDefaultExitCode +
           " unless the environment variable " + exitCodeVariable + " sets\n";
  usage += "another: four characters from space to ~, the last not a space.\n";
  usage += "\n";
  usage += "To get out, type the exit code and Enter.\n";
  // The host's text brings its own line ends, so the "\n" after it makes an empty line.
  usage += host.endingFromElsewhere;
  usage += "\n";
  usage += std::string("More: ") + host.manual + "\n";
  return usage;
}

std::string versionText(const char* program, const char* version) {
  return std::string(program) + " " + version + "\n";
}

}  // namespace zudu
