/*
 * Checks the search set-up functions: the root chosen from the index box, the exact searcher
 * command line, that any query comes back as one argument when CommandLineToArguments splits the
 * line again, and the local index marker.
 */
#include "search/search_run.h"

#include <gtest/gtest.h>

#include "env/program_runner.h"
#include "search/search_test_support.h"

namespace quillory {
namespace {

TEST(SearchRun, ChoosesTheWorkingFolderFromTheIndexBox) {
  // The names repeat apart from case and include "LOCAL" and an empty name, so the cases show that
  // the first match wins and that local or empty selections give the data root, not an entry's
  // folder.
  const std::vector<std::string> names = {"Team", "LOCAL", "team", "", "Archive", "ARCHIVE"};
  const std::vector<std::string> folders = {"/t1/", "/mine/", "/t2/", "/empty/", "/a1/", "/a2/"};
  struct Case {
    const char* chosen;
    const char* root;
  };
  const Case kCases[] = {
      {"", "/data/"},                         // box hidden, or an entry with an empty name
      {"local", "/data/"},                    // the local index, not the entry's own folder
      {"Local", "/data/"}, {"team", "/t1/"},  // first of the names equal apart from case
      {"archive", "/a1/"}, {"ARCHIVE", "/a1/"}, {"nothing", "/data/"},  // not in the list
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.chosen);
    EXPECT_EQ(ChooseSearchRoot("/data/", c.chosen, names, folders), c.root);
  }
  // Empty lists leave nothing to match, so the name falls back to the data root.
  EXPECT_EQ(ChooseSearchRoot("/data/", "team", {}, {}), "/data/");
  EXPECT_EQ(GetSearchWorkingFolder("/t1/"), "/t1/Quillory/res");
}

TEST(SearchRun, CommandLineHasTheEngineHeadQueryAndResultsPath) {
  EXPECT_EQ(
      BuildSearchCommand("/opt/q r/", "hello world", "/home/me/Documents/Quillory/results.html"),
      "\"/opt/q r/Quillory/res/j2/bin/java\" -cp "
      "\"/opt/q r/Quillory/res/indexer/lucene-demos-1.3-rc1.jar\";"
      "\"/opt/q r/Quillory/res/indexer/lucene-1.3-rc1.jar\";\"/opt/q r/Quillory/res\" "
      "SearchFilesZarn \"hello world\" \"/home/me/Documents/Quillory/results.html\"");
}

TEST(SearchRun, EveryQueryReachesTheSearcherAsOneArgument) {
  const std::string hundredKb(100 * 1024, 'q');
  std::string mixed;
  for (int i = 0; i < 2000; ++i) mixed += "a\\\"b \\\\\" $(x) ";
  // Each query tests the quoting: backslash runs before quotes and at the end, shell syntax,
  // leading dashes, line breaks, bytes that are not UTF-8, a 100 KB query and a long mix of all of
  // these.
  const std::string kQueries[] = {
      "",
      "\"hello world\"",
      "trailing\\",
      "two trailing\\\\",
      "\\\"escaped\\\" \\",
      "$(rm -rf ~) `id` ; | & > /tmp/x",
      "-index /etc",
      "--help",
      "line one\nline two\r\n",
      "tab\there",
      "\"unbalanced",
      "caf\xC3\xA9 \xFF\xFE",
      hundredKb,
      mixed,
  };
  const std::string install = "/opt/Quillory install/";
  // The results path carries its own quote and backslash, so it too must come back unchanged.
  const std::string results = "/home/me/My \"Docs\"\\/Quillory/results.html";
  for (const std::string& query : kQueries) {
    SCOPED_TRACE(query.substr(0, 40));
    std::vector<std::string> args =
        CommandLineToArguments(BuildSearchCommand(install, query, results));
    // Exactly six arguments means that no query split into more or merged with its neighbours.
    ASSERT_EQ(args.size(), 6u);
    EXPECT_EQ(args[0], install + "Quillory/res/j2/bin/java");
    EXPECT_EQ(args[1], "-cp");
    EXPECT_EQ(args[2], install + "Quillory/res/indexer/lucene-demos-1.3-rc1.jar;" + install +
                           "Quillory/res/indexer/lucene-1.3-rc1.jar;" + install + "Quillory/res");
    EXPECT_EQ(args[3], "SearchFilesZarn");
    EXPECT_EQ(args[4], query);
    EXPECT_EQ(args[5], results);
  }
}

using SearchRunMarker = SearchTest;

TEST_F(SearchRunMarker, LocalIndexMeansTheSegmentsMarker) {
  EXPECT_FALSE(HasLocalIndex(dataRoot));
  CreateFolders(dataRoot + "Quillory/res/index");
  // The index folder alone does not count; only the segments file does.
  EXPECT_FALSE(HasLocalIndex(dataRoot));
  MakeLocalIndex();
  EXPECT_TRUE(HasLocalIndex(dataRoot));
  EXPECT_EQ(GetLocalIndexMarkerPath("/d/"), "/d/Quillory/res/index/segments");
}

}  // namespace
}  // namespace quillory
