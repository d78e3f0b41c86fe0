/*
 * Table-driven checks of the command-line functions: run-mode choice, cutting the query and output
 * file out of a line, joining argv into one line, and tab choice. Each loop tags its failures with
 * SCOPED_TRACE, so a failing case names its input. The cases pin down edge behaviour such as the
 * exact match on -i, quotes inside the query and a missing closing quote.
 */
#include "app/command_line_modes.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(RunMode, OnlyExactDashIIsUnattended) {
  EXPECT_EQ(ChooseRunMode(""), RunMode::kWindow);
  EXPECT_EQ(ChooseRunMode("-i"), RunMode::kUnattendedIndexing);
  // A trailing blank after -i makes a search, and that search has no markers.
  EXPECT_EQ(ChooseRunMode("-i "), RunMode::kCommandLineSearch);
  EXPECT_EQ(ChooseRunMode("-I"), RunMode::kCommandLineSearch);
  EXPECT_FALSE(CutCommandLineSearch("-i ").hasMarkers);
}

TEST(CommandLineSearch, CutsQueryAndOutputFile) {
  struct Case {
    std::string_view line;
    bool hasMarkers;
    std::string_view query, output;
  };
  // Each row gives the line, whether both markers are found, and the expected query and output
  // file. Doubled quotes and quotes inside the query survive because the query ends at the output
  // marker, not at the next quote. A missing closing quote leaves the output empty because the
  // last quote is then the marker's own.
  const Case kCases[] = {
      {R"(Query="tax return" Output_File="/tmp/out.html")", true, "tax return", "/tmp/out.html"},
      {R"(Query=""hello world"" Output_File="/o.html")", true, R"("hello world")", "/o.html"},
      {R"(Query="a "b" c" Output_File="/o.html")", true, R"(a "b" c)", "/o.html"},
      {R"(Query="" Output_File="/o.html")", true, "", "/o.html"},
      {R"(Query="x" Output_File="")", true, "x", ""},
      {R"(Query="x" Output_File="/no/closing)", true, "x", ""},
      {R"(Query="only the query")", false, "", ""},
      {R"(" Output_File="/o.html")", false, "", ""},
      // The output marker first: no query, and the output runs to the last quote.
      {R"(" Output_File="/o.html" Query="x")", true, "", R"(/o.html" Query="x)"},
      // The query itself names Output_File=": the output starts at its first occurrence.
      {R"(Query="Output_File="x" Output_File="/o.html")", true, R"(Output_File="x)",
       R"(x" Output_File="/o.html)"},
      {"-i", false, "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    CommandLineSearch cut = CutCommandLineSearch(c.line);
    EXPECT_EQ(cut.hasMarkers, c.hasMarkers);
    EXPECT_EQ(cut.query, c.query);
    EXPECT_EQ(cut.outputFile, c.output);
  }
}

TEST(CommandLineSearch, ArgumentsBecomeOneCommandLine) {
  struct Case {
    std::vector<const char*> argv;
    std::string_view expected;
  };
  // The argv arrays include the program name, which is skipped. A single argument is taken whole
  // apart from its leading blanks; several are joined and requoted, so the shell-split "Query=a b"
  // case comes back quoted.
  const Case kCases[] = {
      {{"quillory"}, ""},
      {{"quillory", "-i"}, "-i"},
      {{"quillory", "  -i"}, "-i"},
      {{"quillory", "-i "}, "-i "},
      {{"quillory", R"(Query="a b" Output_File="/o.html")"},
       R"(Query="a b" Output_File="/o.html")"},
      // What a shell leaves of: quillory Query="a b" Output_File="/o.html"
      {{"quillory", "Query=a b", "Output_File=/o.html"}, R"(Query="a b" Output_File="/o.html")"},
      {{"quillory", "Query=\"x\"", "Output_File=/o.html"}, R"(Query="x" Output_File="/o.html")"},
      {{"quillory", "Query=", "Output_File=/o.html"}, R"(Query="" Output_File="/o.html")"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    // argv.size() is passed as argc, and the arrays end without a null pointer, since only argc
    // entries are read.
    EXPECT_EQ(CommandLineFromArguments(static_cast<int>(c.argv.size()), c.argv.data()), c.expected);
  }
}

TEST(Tabs, IndexAndSchedulerFollowTheListAndTheSetting) {
  struct Case {
    std::vector<std::string> names;
    std::string_view setting;
    bool index, scheduler;
  };
  // The scheduler needs both the Index tab and a setting that parses to exactly 1: " 1" passes,
  // "2" and "yes" do not, and a list without local hides both tabs.
  const Case kCases[] = {
      {{}, "0", true, false},
      {{}, "1", true, true},
      {{}, " 1", true, true},
      {{}, "2", true, false},
      {{}, "yes", true, false},
      {{"LOCAL"}, "0", true, false},
      {{"Archive", "Local"}, "1", true, true},
      {{"Archive", "Team"}, "1", false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.setting) + " " + std::to_string(c.names.size()));
    TabChoice choice = ChooseTabs(c.names, c.setting);
    EXPECT_EQ(choice.showIndex, c.index);
    EXPECT_EQ(choice.showScheduler, c.scheduler);
  }
}

}  // namespace
}  // namespace quillory
