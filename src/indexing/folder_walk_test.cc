/*
 * Checks the folder-walk rules against real scratch folders. The tests cover classification over a
 * table of paths, exact matching of text-type entries, the shape of the installed
 * textfiletypes.txt, what a walk lists and counts, and what DeleteFolderFiles removes. File lists
 * are sorted before comparing, because listing order is not fixed.
 */
#include "indexing/folder_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "indexing/text_types.h"
#include "platform/command_line.h"
#include "platform/file_system.h"
#include "testing/fake_env.h"

namespace quillory {
namespace {

// Gives the kinds as a fixed-order string such as "word text ", so one EXPECT_EQ checks all five
// flags and a failure shows which differ.
std::string Describe(const DocumentKinds& kinds) {
  std::string text;
  if (kinds.word) text += "word ";
  if (kinds.excel) text += "excel ";
  if (kinds.pdf) text += "pdf ";
  if (kinds.powerPoint) text += "ppt ";
  if (kinds.plainText) text += "text ";
  return text;
}

TEST(ClassifyDocument, SortsByTheEndingOfTheLowerCasedPath) {
  struct Case {
    std::string_view path;
    bool allOptions;
    std::string_view expected;
  };
  // The list is CRLF-separated like the installed file and holds only .c and .h, yet the cases
  // also expect .html, .htm and .txt to be text.
  const std::vector<std::string> textTypes = ParseTextTypes(".c\r\n.h");
  // Paths are lower-cased first, so "report.DOC" and "a.XLSX" match, while "/d/htm" has no dot and
  // matches nothing.
  const Case kCases[] = {
      {"/d/report.DOC", true, "word "},
      {"/d/report.DOC", false, ""},  // off, and not plain text either
      {"/d/a.docx", true, "word "},
      {"/d/a.wpd", true, "word "},
      {"/d/a.rtf", true, "word "},
      {"/d/a.xls", true, "excel "},
      {"/d/a.XLSX", true, "excel "},
      {"/d/a.pdf", true, "pdf "},
      {"/d/a.ppt", true, "ppt "},
      {"/d/a.pptx", true, "ppt "},
      {"/d/a.pptx", false, ""},
      {"/d/notes.html", false, "text "},
      {"/d/page.htm", false, "text "},
      {"/d/a.TXT", false, "text "},
      {"/d/htm", false, ""},
      {"/d/x.docx.bak", true, ""},
      {"/d/main.c", false, "text "},
      {"/d/main.H", false, "text "},
      {"/d/main.cc", false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    DocumentOptions options;
    // allOptions switches all four converted kinds together; plain text does not depend on it.
    options.indexDoc = options.indexXls = options.indexPdf = options.indexPpt = c.allOptions;
    EXPECT_EQ(Describe(ClassifyDocument(ToLower(c.path), options, textTypes)), c.expected);
  }
}

TEST(ClassifyDocument, TextTypeEntriesMatchExactly) {
  DocumentOptions all{true, true, true, true};
  // An entry with capitals never matches a lower-cased path; an empty entry
  // matches every name; a list read from LF-only lines is one useless entry.
  EXPECT_EQ(Describe(ClassifyDocument("/d/a.md", all, {".MD"})), "");
  EXPECT_EQ(Describe(ClassifyDocument("/d/a.doc", all, {""})), "word text ");
  EXPECT_EQ(Describe(ClassifyDocument("/d/a.md", all, ParseTextTypes(".md\n.csv\n"))), "");
}

TEST(InstalledTextTypes, AreLowerCaseEndingsWithCrLfLines) {
  // The file is read from the source tree, so the test fails rather than skips when
  // QUILLORY_SOURCE_DIR is unset.
  const char* source = std::getenv("QUILLORY_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string path =
      std::string(source) + "/resources/tree/Quillory/res/indexer/textfiletypes.txt";
  std::optional<std::string> text = ReadWholeFile(path);
  ASSERT_TRUE(text);
  // The file must end with CRLF, because LF-only lines parse into one unusable entry, as the
  // previous test shows.
  EXPECT_TRUE(EndsWith(*text, "\r\n"));
  std::vector<std::string> types = LoadTextTypes(path);
  ASSERT_GT(types.size(), 10u);
  for (const std::string& type : types) {
    SCOPED_TRACE(type);
    EXPECT_EQ(type, ToLower(type));
    EXPECT_EQ(type[0], '.');
    EXPECT_EQ(type.find_first_of("\r\n "), std::string::npos);
  }
  EXPECT_NE(std::find(types.begin(), types.end(), ".md"), types.end());
}

TEST(FolderWalk, WalksHiddenAndDottedFoldersButNotFolderLinks) {
  ScratchFolder scratch;
  scratch.Write("root/a.txt", "a");
  scratch.Write("root/.hidden/b.txt", "b");
  scratch.Write("root/.svn/c.txt", "c");
  scratch.Write("root/v2./d.txt", "d");  // a Linux folder name may end with a dot
  scratch.Write("root/v2./deep/e.txt", "e");
  std::filesystem::create_symlink(scratch / "root", scratch / "root/loop");
  std::filesystem::create_symlink(scratch / "root/a.txt", scratch / "root/link.txt");

  int count = 0;
  CountFolders(scratch / "root", count);
  // root, .hidden, .svn, v2. and v2./deep make 5; the loop link back to root is not counted.
  EXPECT_EQ(count, 5);

  std::optional<FolderListing> listing = ListFolderForWalk(scratch / "root");
  ASSERT_TRUE(listing);
  std::vector<std::string> files = listing->files;
  std::sort(files.begin(), files.end());
  // link.txt points to a file, so it is listed beside a.txt, while the loop link is in neither
  // list.
  EXPECT_EQ(files, (std::vector<std::string>{scratch / "root/a.txt", scratch / "root/link.txt"}));
  EXPECT_EQ(listing->subfolders.size(), 3u);
}

TEST(FolderWalk, MissingFolderOrFileCountsOnceAndListsNothing) {
  ScratchFolder scratch;
  const std::string file = scratch.Write("plain.txt", "x");
  // A missing path and a plain file both fail to list, yet each still counts once.
  for (const std::string& folder : {scratch / "missing", file}) {
    int count = 0;
    CountFolders(folder, count);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(ListFolderForWalk(folder));
  }
}

TEST(DeleteFolderFiles, DeletesFilesOnlyAndRecursesWhenAsked) {
  ScratchFolder scratch;
  scratch.Write("index/segments", "");
  scratch.Write("index/qlhash", "");
  scratch.Write("index/sub/keep", "");
  // Without recurse, only index's own files go; sub/keep stays.
  EXPECT_TRUE(DeleteFolderFiles(scratch / "index/*.*", false));
  EXPECT_FALSE(FileExists(scratch / "index/segments"));
  EXPECT_FALSE(FileExists(scratch / "index/qlhash"));
  EXPECT_TRUE(FileExists(scratch / "index/sub/keep"));

  EXPECT_TRUE(DeleteFolderFiles(scratch / "index/*.*", true));
  EXPECT_FALSE(FileExists(scratch / "index/sub/keep"));
  EXPECT_TRUE(IsDirectory(scratch / "index/sub"));

  EXPECT_TRUE(DeleteFolderFiles(scratch / "index/sub/*.*", false));  // empty: still true
  EXPECT_FALSE(DeleteFolderFiles(scratch / "missing/*.*", true));
}

TEST(DeleteFolderFiles, RemovesALinkNotWhatItPointsTo) {
  ScratchFolder scratch;
  const std::string outside = scratch.Write("outside/precious.txt", "keep me");
  std::filesystem::create_directories(scratch / "temp");
  std::filesystem::create_symlink(outside, scratch / "temp/link.html");
  std::filesystem::create_symlink(scratch / "outside", scratch / "temp/folderlink");
  // With recurse, precious.txt still holds its text afterwards, so neither the file link nor the
  // folder link led to deleting it.
  EXPECT_TRUE(DeleteFolderFiles(scratch / "temp/*.*", true));
  EXPECT_FALSE(FileExists(scratch / "temp/link.html"));
  EXPECT_EQ(ReadWholeFile(outside), "keep me");
}

}  // namespace
}  // namespace quillory
