#pragma once
// How the program's command line chooses what it does: the text handed over
// by the platform, the run mode, the query and output file of a command-line
// search, and the tabs of the window. Pure functions, no state.

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The command-line text from the program's arguments. One argument is taken
// whole. Several (a shell removed the quotes of Query="a b") are joined with
// single blanks, and an argument Query=V or Output_File=V whose V does not
// begin with a double quote is joined as Query="V" / Output_File="V".
// Leading blanks are removed; everything else is kept.
std::string CommandLineFromArguments(int argc, const char* const* argv);

enum class RunMode { kWindow, kUnattendedIndexing, kCommandLineSearch };
// Empty: the window; exactly "-i": the unattended pass; anything else: a search.
RunMode ChooseRunMode(std::string_view commandLine);

struct CommandLineSearch {
  bool hasMarkers = false;  // both Query=" and " Output_File=" are present
  std::string query;
  std::string outputFile;
};
// Cuts the query and the output file out of the command-line text:
// the query runs from after the first Query=" up to the first " Output_File=";
// the output file from after the first Output_File=" up to the last '"'.
CommandLineSearch CutCommandLineSearch(std::string_view commandLine);

struct TabChoice {
  bool showIndex = false;
  bool showScheduler = false;
};
// The Index tab when the index list is empty or names "local" (any case);
// the Scheduler tab too when "Show Scheduler Tab" reads exactly 1.
TabChoice ChooseTabs(const std::vector<std::string>& indexNames,
                     std::string_view showSchedulerTabValue);

}  // namespace quillory
