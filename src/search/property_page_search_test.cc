/*
 * Drives CPropertyPageSearch through FakeSearchView and the SearchTest fixture. Its env records
 * launches, waits and message boxes, and its scratch folder holds the data root, the results page
 * and the output files. The tests cover folder creation and list reading, index-box set-up, query
 * editing, the refusal without a local index, which working folder each chosen index gets,
 * publishing when the searcher does not start, help, and the command-line mode.
 */
#include "search/property_page_search.h"

#include <gtest/gtest.h>

#include "search/index_list.h"
#include "search/search_run.h"
#include "search/search_test_support.h"

namespace quillory {
namespace {

// State lives in public fields, so tests set the query, the selection and the box's visibility
// directly. SelectedIndexText gives "" for any selection out of range.
class FakeSearchView : public ISearchView {
 public:
  std::string query;
  bool indexBoxVisible = false;
  std::vector<std::string> items;
  int selected = -1;

  std::string QueryText() override { return query; }
  void SetQueryText(const std::string& text) override { query = text; }
  bool IsIndexBoxVisible() override { return indexBoxVisible; }
  void ShowIndexBox(bool visible) override { indexBoxVisible = visible; }
  void AddIndexNames(const std::vector<std::string>& names) override {
    // This appends rather than replaces, so the items show exactly what OnInitDialog added, in
    // file order.
    items.insert(items.end(), names.begin(), names.end());
  }
  void SelectIndexEntry(int index) override { selected = index; }
  std::string SelectedIndexText() override {
    return selected >= 0 && selected < static_cast<int>(items.size()) ? items[selected] : "";
  }
};

class SearchPage : public SearchTest {
 protected:
  void WriteIndexList(const std::string& xml) {
    // Writes the list where GetIndexListPath looks for the fixture's data root.
    scratch.Write(Rel(dataRoot) + "Quillory/res/indices.xml", xml);
  }
  // The searcher's start: its arguments and working folder.
  const LaunchRequest* SearcherStart() const {
    for (const LaunchRequest& r : env.launches)
      if (!r.arguments.empty() && EndsWith(r.arguments[0], "/j2/bin/java")) return &r;
    return nullptr;
  }
  FakeSearchView view;
};

TEST_F(SearchPage, ConstructionMakesTheDataFoldersAndReadsTheList) {
  // The data folder does not exist yet, so the constructor's CreateFolders calls must make every
  // parent.
  SetDataFolder(scratch / "new/deeper/");  // not there yet
  WriteIndexList(R"(<l><i n="Team" f="/t/"/><i n="local"/></l>)");
  CPropertyPageSearch page(env);
  EXPECT_TRUE(IsDirectory(dataRoot + "Quillory/res"));
  EXPECT_EQ(page.IndexNames(), (std::vector<std::string>{"Team", "local"}));
  // The "local" entry has one attribute, so its folder is empty.
  EXPECT_EQ(page.IndexFolders(), (std::vector<std::string>{"/t/", ""}));
}

TEST_F(SearchPage, InitShowsTheIndexBoxOnlyForAList) {
  {
    // This page is built before any list file exists. Its scope ends before the list is written,
    // because the list is read only in the constructor.
    CPropertyPageSearch page(env, &view);
    page.OnInitDialog();
    EXPECT_FALSE(view.indexBoxVisible);
    EXPECT_TRUE(view.items.empty());
  }
  WriteIndexList(R"(<l><i n="zeta" f="/z/"/><i n="Alpha" f="/a/"/></l>)");
  CPropertyPageSearch page(env, &view);
  page.OnInitDialog();
  EXPECT_TRUE(view.indexBoxVisible);
  // The names keep file order; they are not sorted.
  EXPECT_EQ(view.items, (std::vector<std::string>{"zeta", "Alpha"}));
  EXPECT_EQ(view.selected, 0);
}

TEST_F(SearchPage, AndOrAppendAndPhraseOnlyExplains) {
  CPropertyPageSearch page(env, &view);
  page.OnAnd();
  page.OnAnd();
  // OnAnd on an empty query gives " AND ", so pressing it twice leaves two spaces between the
  // words.
  EXPECT_EQ(view.query, " AND  AND ");
  view.query = "cats";
  page.OnOr();
  EXPECT_EQ(view.query, "cats OR ");
  page.OnPhrase();
  EXPECT_EQ(view.query, "cats OR ");
  ASSERT_EQ(env.messages.size(), 1u);
  EXPECT_EQ(env.messages[0].text,
            "In order to search on a phrase place the terms between quotation marks. Example: "
            "\"hello world\"");
  EXPECT_EQ(env.messages[0].kind, MessageBoxKind::kOk);
}

TEST_F(SearchPage, SearchWithoutLocalIndexCopiesImagesAndRefuses) {
  WriteIndexList(R"(<l><i n="Team" f="/t/"/></l>)");
  scratch.Write(Rel(GetResultsPath(env)), "previous page");
  CPropertyPageSearch page(env, &view);
  page.OnInitDialog();
  view.query = "anything";
  page.OnSearch();
  ASSERT_EQ(env.messages.size(), 1u);
  // The refusal comes before DeleteFile, so the previous page stays, yet the logo is there because
  // images are copied first.
  EXPECT_EQ(env.messages[0].text, kBuildIndexFirstMessage);
  EXPECT_TRUE(env.launches.empty());
  EXPECT_EQ(Read(ResultsPath()), "previous page");
  EXPECT_TRUE(FileExists(dataRoot + "Quillory/res/quillory_logo.gif"));
}

TEST_F(SearchPage, SearchRunsTheSearcherAndOpensThePage) {
  MakeLocalIndex();
  scratch.Write(Rel(GetResultsPath(env)), "previous page");
  fragment = "<p>found</p>";
  CPropertyPageSearch page(env, &view);
  // The quotes and the trailing backslash must reach the searcher unchanged, as one argument.
  view.query = "\"hello world\" AND x\\";
  page.OnSearch();

  const LaunchRequest* searcher = SearcherStart();
  ASSERT_NE(searcher, nullptr);
  EXPECT_FALSE(resultsExistedAtStart);  // the old page was deleted first
  EXPECT_EQ(searcher->arguments.at(4), view.query);
  EXPECT_EQ(searcher->arguments.at(5), ResultsPath());
  EXPECT_EQ(searcher->workingFolder, dataRoot + "Quillory/res");
  EXPECT_TRUE(searcher->hidden);
  ASSERT_EQ(env.waits.size(), 1u);
  EXPECT_EQ(env.waits[0].second, kSearcherTimeoutMs);
  // The page is the fixture's begin template, then the searcher's fragment, then the end template.
  EXPECT_EQ(Read(ResultsPath()), "<html><body><p>found</p></body></html>");
  EXPECT_EQ(Opened(), std::vector<std::string>{ResultsPath()});
  EXPECT_TRUE(env.messages.empty());
  EXPECT_EQ(Read(dataRoot + "Quillory/res/corner_ul.gif"), "GIF89a:corner_ul.gif");
}

TEST_F(SearchPage, SearchUsesTheChosenIndexsRoot) {
  MakeLocalIndex();
  // "Local" is chosen over its listed folder: selecting it still gives the data root, while "Team"
  // gives its folder plus "Quillory/res".
  WriteIndexList(R"(<l><i n="Local" f="/ignored/"/><i n="Team" f="/srv/team/"/></l>)");
  CPropertyPageSearch page(env, &view);
  page.OnInitDialog();
  struct Case {
    int selected;
    std::string workingFolder;
  };
  const Case kCases[] = {{0, dataRoot + "Quillory/res"}, {1, "/srv/team/Quillory/res"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.selected);
    env.launches.clear();
    view.selected = c.selected;
    page.OnSearch();
    ASSERT_NE(SearcherStart(), nullptr);
    EXPECT_EQ(SearcherStart()->workingFolder, c.workingFolder);
  }
  // A hidden box means the local index whatever is selected.
  env.launches.clear();
  view.indexBoxVisible = false;
  // With the box hidden, selection 1 (Team) is ignored.
  view.selected = 1;
  page.OnSearch();
  EXPECT_EQ(SearcherStart()->workingFolder, dataRoot + "Quillory/res");
}

TEST_F(SearchPage, ASearcherThatDoesNotStartGivesTheBarePage) {
  MakeLocalIndex();
  // No searcher runs, so nothing is waited on, yet PublishResults still writes the templates alone
  // and opens the page.
  searcherStarts = false;
  CPropertyPageSearch page(env, &view);
  page.OnSearch();
  EXPECT_TRUE(env.waits.empty());
  EXPECT_EQ(Read(ResultsPath()), "<html><body></body></html>");
  EXPECT_EQ(Opened().size(), 1u);
}

TEST_F(SearchPage, HelpOpensTheReadme) {
  CPropertyPageSearch page(env, &view);
  page.OnHelp();
  EXPECT_EQ(Opened(), std::vector<std::string>{install + "Quillory/readme.html"});
}

TEST_F(SearchPage, CommandLineSearchLeavesThePageInTheOutputFile) {
  MakeLocalIndex();
  // The list names no local entry, yet the command-line search still uses the data root.
  WriteIndexList(R"(<l><i n="Team" f="/srv/team/"/></l>)");  // not consulted
  fragment = "<p>cli</p>";
  CPropertyPageSearch page(env);
  std::string output = scratch / "out.html";
  EXPECT_TRUE(page.SearchFromCommandLine("a \"b c\"", output, false).ok());
  EXPECT_EQ(Read(output), "<html><body><p>cli</p></body></html>");
  // The page was moved to the output file, so the results path is empty again.
  EXPECT_FALSE(FileExists(ResultsPath()));
  ASSERT_NE(SearcherStart(), nullptr);
  EXPECT_EQ(SearcherStart()->arguments.at(4), "a \"b c\"");
  EXPECT_EQ(SearcherStart()->workingFolder, dataRoot + "Quillory/res");
  EXPECT_TRUE(Opened().empty());
  EXPECT_FALSE(FileExists(dataRoot + "Quillory/res/corner_ul.gif"));  // images not copied

  // No output file: the page stays at the results path.
  EXPECT_TRUE(page.SearchFromCommandLine("x", "", false).ok());
  EXPECT_EQ(Read(ResultsPath()), "<html><body><p>cli</p></body></html>");
  // An existing output file is kept, and the caller hears of it.
  EXPECT_FALSE(page.SearchFromCommandLine("y", output, false).ok());
}

TEST_F(SearchPage, CommandLineSearchWithoutIndexSaysSoAndWritesNothing) {
  CPropertyPageSearch page(env);
  std::string output = scratch / "out.html";
  // Without MakeLocalIndex, the call fails before any launch. The Status message and the message
  // box both carry kBuildIndexFirstMessage.
  Status status = page.SearchFromCommandLine("x", output, false);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.message(), kBuildIndexFirstMessage);
  ASSERT_EQ(env.messages.size(), 1u);
  EXPECT_EQ(env.messages[0].text, kBuildIndexFirstMessage);
  EXPECT_FALSE(FileExists(output));
  EXPECT_FALSE(FileExists(ResultsPath()));
  EXPECT_TRUE(env.launches.empty());
}

}  // namespace
}  // namespace quillory
