/*
 * Parses the program's command line: it joins argv into one string, picks the run mode from that
 * string, cuts a search's query and output file out from between fixed markers, and decides which
 * tabs show. Every function is pure and keeps no state.
 */
#include "app/command_line_modes.h"

#include "platform/command_line.h"

namespace quillory {

namespace {
constexpr std::string_view kQueryMarker = "Query=\"";
constexpr std::string_view kOutputMarker = "\" Output_File=\"";
// kOutputMarker contains this name, so once b is found, d is found too, at or before b + 2.
constexpr std::string_view kOutputName = "Output_File=\"";

// Query=V -> Query="V" when a shell has eaten the quotes around V.
std::string RequoteNamedValue(std::string_view argument) {
  for (std::string_view name : {std::string_view("Query="), std::string_view("Output_File=")}) {
    if (argument.substr(0, name.size()) == name) {
      std::string_view value = argument.substr(name.size());
      // An already quoted value is left alone, and an empty one becomes Query="".
      if (value.empty() || value.front() != '"')
        return std::string(name) + "\"" + std::string(value) + "\"";
    }
  }
  return std::string(argument);
}
}  // namespace

std::string CommandLineFromArguments(int argc, const char* const* argv) {
  std::string text;
  // A single argument is kept as is, with no requoting.
  if (argc == 2) {
    text = argv[1];
  } else {
    for (int i = 1; i < argc; ++i) {
      if (i > 1) text.push_back(' ');
      text += RequoteNamedValue(argv[i]);
    }
  }
  // Only leading blanks and tabs are removed, so "-i " keeps its blank and becomes a search.
  size_t first = text.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first);
}

RunMode ChooseRunMode(std::string_view commandLine) {
  if (commandLine.empty()) return RunMode::kWindow;
  if (commandLine == "-i") return RunMode::kUnattendedIndexing;
  return RunMode::kCommandLineSearch;
}

CommandLineSearch CutCommandLineSearch(std::string_view line) {
  CommandLineSearch search;
  size_t a = line.find(kQueryMarker);
  if (a == std::string_view::npos) return search;
  size_t b = line.find(kOutputMarker);
  if (b == std::string_view::npos) return search;
  search.hasMarkers = true;
  // When the output marker starts before the query marker ends, the query stays empty.
  if (b > a + kQueryMarker.size())
    search.query = std::string(line.substr(a + kQueryMarker.size(), b - a - kQueryMarker.size()));
  // Present: the output marker contains this name.
  size_t d = line.find(kOutputName);
  size_t e = line.rfind('"');
  // With no closing quote, the last quote is the marker's own at d + 12, short of d + 13, so
  // outputFile stays empty.
  if (e != std::string_view::npos && e > d + kOutputName.size())
    search.outputFile =
        std::string(line.substr(d + kOutputName.size(), e - d - kOutputName.size()));
  return search;
}

TabChoice ChooseTabs(const std::vector<std::string>& indexNames,
                     std::string_view showSchedulerTabValue) {
  TabChoice choice;
  choice.showIndex = indexNames.empty();
  for (const std::string& name : indexNames)
    if (ToLower(name) == "local") choice.showIndex = true;
  choice.showScheduler = choice.showIndex && ParseLeadingInteger(showSchedulerTabValue) == 1;
  return choice;
}

}  // namespace quillory
