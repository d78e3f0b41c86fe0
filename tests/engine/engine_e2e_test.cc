// The engine program end to end: the indexer and the searcher started with
// the command lines and working folders the program uses, on fixtures made in
// a scratch folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "platform/env.h"
#include "testing/fake_env.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

// Prefers the installed runtime under QUILLORY_DIST_DIR, but only when that file exists. Otherwise
// it falls back to the program path fixed at build time, so the tests also run without an
// installed tree.
std::string EngineProgram() {
  if (const char* dist = std::getenv("QUILLORY_DIST_DIR")) {
    const std::string installed = std::string(dist) + "/Quillory/res/j2/bin/java";
    if (fs::exists(installed)) return installed;
  }
  return QUILLORY_ENGINE_BUILD_PROGRAM;
}

// A missing or unreadable file gives an empty string. That is what Search returns when the
// searcher wrote no results.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A data root with the layout of an installation: the indexer works in
// res/indexer (where textfiletypes.txt lies), the index is res/index, the
// searcher works in res.
class EngineTest : public ::testing::Test {
 protected:
  // Only the indexer's temporary folder and the documents folder are made beforehand. The index
  // folder is left to the indexer, so the tests also cover the case where it does not exist yet.
  EngineTest() {
    fs::create_directories(Res() + "/indexer/temp");
    fs::create_directories(Docs());
  }

  // All paths derive from the scratch folder: Res() is <scratch>/Quillory/res, and the index and
  // temporary folders lie under it.
  std::string Res() const { return m_scratch / "Quillory/res"; }
  std::string Docs() const { return m_scratch / "docs"; }
  std::string Temp() const { return Res() + "/indexer/temp"; }
  std::string IndexFolder() const { return Res() + "/index"; }
  std::string Results() const { return m_scratch / "results.html"; }

  std::string WriteDoc(const std::string& name, std::string_view contents) {
    return m_scratch.Write("docs/" + name, contents);
  }

  // The command line is the program, -classpath, a class path ending in Res(), the class name,
  // then the class arguments. The run has a 120 s time-out and a 1 MiB output cap. A run that
  // cannot be started fails the test and yields a default result, so the caller's own checks still
  // run.
  CaptureResult Run(std::vector<std::string> classArguments, const std::string& workingFolder,
                    const std::string& className, std::vector<std::string> environment = {}) {
    LaunchRequest request;
    request.extraEnvironment = std::move(environment);
    request.arguments = {EngineProgram(), "-classpath", "a.jar;b.jar;" + Res(), className};
    request.arguments.insert(request.arguments.end(), classArguments.begin(), classArguments.end());
    request.workingFolder = workingFolder;
    Result<CaptureResult> result = DefaultEnv().RunCapture(request, 120000, 1 << 20);
    EXPECT_TRUE(result.ok()) << result.status().message();
    return result.ok() ? *result : CaptureResult{};
  }

  // Builds [-create] -index <index> <folder> <temp>, with the folder defaulting to Docs(). For
  // example, Index(true) gives "-create -index <res>/index <scratch>/docs <res>/indexer/temp". It
  // runs in res/indexer so that a relative textfiletypes.txt is found, and it expects exit code 0.
  CaptureResult Index(bool create = false, const std::string& folder = "",
                      std::vector<std::string> environment = {}) {
    std::vector<std::string> args;
    if (create) args.push_back("-create");
    for (const std::string& arg :
         {std::string("-index"), IndexFolder(), folder.empty() ? Docs() : folder, Temp()}) {
      args.push_back(arg);
    }
    CaptureResult result = Run(args, Res() + "/indexer", "IndexHTMLZarn", std::move(environment));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result;
  }

  // The searcher's fragment for a query.
  std::string Search(const std::string& query, int expectedExit = 0) {
    // Deleting the old fragment first ensures a run that writes nothing reads back as "" rather
    // than the previous query's results.
    fs::remove(Results());
    CaptureResult result = Run({query, Results()}, Res(), "SearchFilesZarn");
    EXPECT_EQ(result.exitCode, expectedExit) << query;
    return ReadAll(Results());
  }

  // The file names of the hits (entities of the fragment decoded), sorted and
  // joined by blanks.
  std::string SortedHits(const std::string& query) {
    const std::string html = Search(query);
    // Captures the text of each element of class q-path, up to the next '<'.
    const std::regex path("class=\"q-path\">([^<]*)<");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), path);
         it != std::sregex_iterator(); ++it) {
      std::string found = (*it)[1];
      // Keeps only the part after the last '/'. With no '/', rfind gives npos and npos + 1 wraps
      // to 0, so the whole string is kept.
      found = found.substr(found.rfind('/') + 1);
      // &amp; is decoded last, so "&amp;lt;" becomes "&lt;" and not "<".
      for (const auto& [entity, text] :
           {std::pair{"&#39;", "'"}, std::pair{"&quot;", "\""}, std::pair{"&lt;", "<"},
            std::pair{"&gt;", ">"}, std::pair{"&amp;", "&"}}) {
        for (size_t at; (at = found.find(entity)) != std::string::npos;) {
          found.replace(at, std::string_view(entity).size(), text);
        }
      }
      names.push_back(found);
    }
    // Sorting makes the answer independent of the searcher's ranking order.
    std::sort(names.begin(), names.end());
    std::string joined;
    // Names are joined by single blanks, and no hits gives "", which the cases use for an empty
    // result.
    for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
    return joined;
  }

  ScratchFolder m_scratch;
};

TEST_F(EngineTest, FindsWordsWithTheQuerySyntax) {
  WriteDoc("fox.txt", "The quick brown fox jumps over the lazy dog.\n");
  WriteDoc("cat.txt", "A lazy cat sleeps; the dog is running.\n");
  WriteDoc("page.html",
           "<html><head><title>Recipes</title></head><body><p>Caf\xC3\xA9 cr\xC3\xA8me</p>"
           "<p>\xE4\xB8\xAD\xE6\x96\x87\xE6\x90\x9C\xE7\xB4\xA2</p></body></html>");
  // Builds a new index. Its segments file is taken as the sign that an index exists.
  Index(true);
  ASSERT_TRUE(fs::exists(IndexFolder() + "/segments"));

  struct Case {
    std::string query;
    std::string expected;  // sorted file names
  };
  // Each case pairs a query with the sorted names of the files it must find. Together they cover
  // the operators, phrases, stemming, wildcards, non-ASCII words and the title field.
  const Case kCases[] = {
      {"fox", "fox.txt"},
      {"lazy dog", "cat.txt fox.txt"},  // default AND
      {"lazy AND fox", "fox.txt"},
      {"fox OR cat", "cat.txt fox.txt"},
      {"lazy NOT fox", "cat.txt"},
      {"lazy -cat", "fox.txt"},
      {"\"lazy dog\"", "fox.txt"},  // adjacent only: cat.txt has both words apart
      {"\"dog lazy\"", ""},
      {"run", "cat.txt"},  // stemmed: running
      {"jum*", "fox.txt"},
      {"caf\xC3\xA9", "page.html"},
      {"\xE4\xB8\xAD\xE6\x96\x87", "page.html"},  // CJK
      {"recipes", "page.html"},                   // the title
      {"title:recipes", "page.html"},
      {"nothing", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(SortedHits(c.query), c.expected);
  }
  // A misspelt query has no hits, but the fragment must offer the indexed word as a suggestion.
  const std::string html = Search("quikc");
  EXPECT_NE(html.find("Did you mean <span class=\"q-suggestion\">quick</span>"), std::string::npos);
}

// Both the file name and the content carry markup. The fragment must contain no live script or img
// tag, and the link must percent-encode the name: blank becomes %20 and '"' becomes %22.
TEST_F(EngineTest, ResultsFragmentEscapesAndLinksTheOriginal) {
  WriteDoc("hostile \"name\".html",
           "<html><title><script>alert(1)</script>Evil</title><body>payload "
           "&lt;img src=x onerror=alert(2)&gt;</body></html>");
  Index(true);
  const std::string html = Search("payload");
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_NE(html.find("href=\"file://" + Docs() + "/hostile%20%22name%22.html\""),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<mark>payload</mark>"), std::string::npos);
  EXPECT_NE(html.find("1 document matches"), std::string::npos);
}

TEST_F(EngineTest, ReindexingReplacesChangedAndRemovesDeletedDocuments) {
  WriteDoc("keep.txt", "alpha original");
  const std::string gone = WriteDoc("gone.txt", "alpha doomed");
  Index(true);
  EXPECT_EQ(SortedHits("alpha"), "gone.txt keep.txt");

  fs::remove(gone);
  WriteDoc("keep.txt", "alpha rewritten and longer");
  // The second run re-reads only the changed keep.txt and drops the deleted gone.txt. The third
  // run, with nothing changed, reads nothing again.
  const CaptureResult second = Index();
  EXPECT_NE(second.output.find("1 indexed, 0 unchanged, 1 removed"), std::string::npos)
      << second.output;
  EXPECT_EQ(SortedHits("alpha"), "keep.txt");  // one copy, not two
  EXPECT_EQ(SortedHits("original"), "");
  EXPECT_EQ(SortedHits("rewritten"), "keep.txt");

  const CaptureResult third = Index();  // nothing changed: nothing read again
  EXPECT_NE(third.output.find("0 indexed, 1 unchanged, 0 removed"), std::string::npos)
      << third.output;
}

TEST_F(EngineTest, CreateStartsAnewWhileAddingKeepsOtherFolders) {
  const std::string other = m_scratch / "other";
  m_scratch.Write("other/beta.txt", "shared beta");
  WriteDoc("alpha.txt", "shared alpha");
  // Creates the index from the other folder, adds Docs() without -create, then creates it again
  // from Docs() alone. Only that last step loses beta.txt.
  Index(true, other);
  Index(false);
  EXPECT_EQ(SortedHits("shared"), "alpha.txt beta.txt");
  Index(true);
  EXPECT_EQ(SortedHits("shared"), "alpha.txt");
}

TEST_F(EngineTest, ConvertedFilesAreIndexedAsTheirDocuments) {
  for (const char* name : {"report.doc", "report.pdf", "book.xls", "slides.ppt"}) {
    WriteDoc(name, "binary original");
  }
  // Converted text sits in the temporary folder under the original's name plus an ending, and hits
  // report the original. The .html.2 part, the .rtf step and the stray copy of the PDF are not
  // indexed themselves: sheetpart and rtfonly find nothing. The PDF's HTML title becomes the link
  // text.
  m_scratch.Write("Quillory/res/indexer/temp/report.doc.html", "Word text memorandum\r\n");
  m_scratch.Write("Quillory/res/indexer/temp/report.pdf.html",
                  "<!DOCTYPE html><html><head><title>Pdf Title</title></head><body>"
                  "portable memorandum<br/></body></html>");
  m_scratch.Write("Quillory/res/indexer/temp/book.xls.html", "cell\tmemorandum\r\nsheet1");
  m_scratch.Write("Quillory/res/indexer/temp/book.xls.html.2", "sheetpart memorandum");
  m_scratch.Write("Quillory/res/indexer/temp/slides.ppt.rtf", "{\\rtf1 rtfonly memorandum}");
  m_scratch.Write("Quillory/res/indexer/temp/slides.ppt.rtf.html", "slide memorandum");
  m_scratch.Write("Quillory/res/indexer/temp/report.pdf", "%PDF copy memorandum");
  Index(true);
  EXPECT_EQ(SortedHits("memorandum"), "book.xls report.doc report.pdf slides.ppt");
  EXPECT_EQ(SortedHits("sheetpart"), "");
  EXPECT_EQ(SortedHits("rtfonly"), "");
  EXPECT_NE(Search("portable").find(">Pdf Title</a>"), std::string::npos);

  // The next folder run has an empty temporary folder: converted documents
  // that still exist stay in the index.
  for (const auto& entry : fs::directory_iterator(Temp())) fs::remove(entry.path());
  // With the temporary folder emptied, the converted documents must keep their index entries.
  Index();
  EXPECT_EQ(SortedHits("memorandum"), "book.xls report.doc report.pdf slides.ppt");
}

TEST_F(EngineTest, TextFileTypesAddEndings) {
  // Lines end in CRLF. Endings match only with the exact case given, and the blank line adds
  // nothing.
  m_scratch.Write("Quillory/res/indexer/textfiletypes.txt", ".md\r\n.LOG\r\n\r\n");
  WriteDoc("readme.md", "zebra notes");
  WriteDoc("server.log", "zebra log");          // ".LOG" with capitals matches nothing
  WriteDoc("image.png", "zebra in a picture");  // the empty entry is not "every file"
  Index(true);
  EXPECT_EQ(SortedHits("zebra"), "readme.md");
}

TEST_F(EngineTest, BadInputIsSkippedOrCappedAndTheRunFinishes) {
  // The explicit length keeps the embedded NUL bytes, which a C-string constructor would stop at.
  WriteDoc("garbage.txt", std::string("\x7F"
                                      "ELF\0\0\0\x02\x01garbageword",
                                      16));
  // Windows-1252 bytes, which are not valid UTF-8. The UTF-8 query résumé below must still find
  // the file.
  WriteDoc("windows.txt",
           "na\xEFve r\xE9sum\xE9 \x93"
           "curly\x94");
  WriteDoc("-leading dash 'quote'.txt", "dashword");
  // 0xFF is not valid UTF-8 in a name, so the reported name carries the replacement character
  // U+FFFD, encoded as EF BF BD.
  WriteDoc("bad\xFFname.txt", "badnameword");
  WriteDoc("unclosed.html", "<html><body><p>unclosedword <b><i><div title=\"x");
  std::string deep;
  // 100000 unclosed nested elements test that deep nesting does not stop the parse before the
  // final word.
  for (int i = 0; i < 100000; ++i) deep += "<div>";
  WriteDoc("deep.html", deep + "deepword");
  const std::string locked = WriteDoc("locked.txt", "lockedword");
  // Mode none makes the file unreadable for an ordinary user. The permissions are put back before
  // the scratch folder is removed.
  fs::permissions(locked, fs::perms::none);
  // A folder whose name ends in .txt must be passed over, not read as a text file.
  fs::create_directories(Docs() + "/folder.txt");  // a folder named like text

  const CaptureResult result = Index(true);
  EXPECT_NE(result.output.find("skipped"), std::string::npos);
  EXPECT_EQ(SortedHits("garbageword"), "");
  EXPECT_EQ(SortedHits("r\xC3\xA9sum\xC3\xA9"), "windows.txt");
  EXPECT_EQ(SortedHits("curly"), "windows.txt");
  EXPECT_EQ(SortedHits("dashword"), "-leading dash 'quote'.txt");
  EXPECT_EQ(SortedHits("badnameword"), "bad\xEF\xBF\xBDname.txt");
  EXPECT_EQ(SortedHits("unclosedword"), "unclosed.html");
  EXPECT_EQ(SortedHits("deepword"), "deep.html");
  // Root reads files whatever their mode; elsewhere the file is skipped.
  fs::permissions(locked, fs::perms::owner_all);
  // Segments still existing shows that the run finished and left a usable index despite every bad
  // input.
  EXPECT_TRUE(fs::exists(IndexFolder() + "/segments"));
}

TEST_F(EngineTest, LargeTextIsCapped) {
  std::string big;
  // The loop stops once the text passes 25 MiB, so tailword lies past the indexer's cap while
  // headword sits at the start.
  big.reserve(26u << 20);
  while (big.size() < (25u << 20)) big += "filler words in a very large file ";
  big += "tailword";
  WriteDoc("big.txt", "headword " + big);
  Index(true);
  EXPECT_EQ(SortedHits("headword"), "big.txt");
  EXPECT_EQ(SortedHits("tailword"), "");  // beyond the 20 MB cap
}

TEST_F(EngineTest, QueriesAreTakenAsTheyCome) {
  // The queries hold a trailing backslash, a leading minus, an unbalanced quote, a newline, a bare
  // operator and about 100 KiB of text. None may abort the searcher.
  WriteDoc("a.txt", "hello world back\\slash");
  Index(true);
  EXPECT_EQ(SortedHits("hello\\"), "a.txt");
  EXPECT_EQ(SortedHits("-nothing hello"), "a.txt");
  EXPECT_EQ(SortedHits("\"hello world"), "a.txt");  // unbalanced quote
  EXPECT_EQ(SortedHits("hello\nworld"), "a.txt");
  EXPECT_EQ(SortedHits("AND"), "");
  std::string huge;
  while (huge.size() < 100 * 1024) huge += "hello ";
  EXPECT_EQ(SortedHits(huge), "a.txt");

  // A blank query makes the searcher exit 1 and write an error fragment instead of results.
  EXPECT_NE(Search("   ", 1).find("q-error"), std::string::npos);
}

TEST_F(EngineTest, MissingOrDamagedIndexSaysSo) {
  // With no index yet, the searcher exits 1 and its error mentions the index.
  std::string html = Search("anything", 1);
  EXPECT_NE(html.find("class=\"q-error\""), std::string::npos);
  EXPECT_NE(html.find("index"), std::string::npos);

  WriteDoc("note.txt", "zanzibar");
  Index(/*create=*/true);
  // Overwriting one of the index's table files damages an index whose segments marker is still
  // present.
  m_scratch.Write("Quillory/res/index/postlist.glass", "not a database table");
  html = Search("anything", 1);
  EXPECT_NE(html.find("class=\"q-error\""), std::string::npos);

  // The indexer refuses to add to it and takes the marker away, so that the
  // program builds a new index at its next pass.
  CaptureResult refused =
      Run({"-index", IndexFolder(), Docs(), Temp()}, Res() + "/indexer", "IndexHTMLZarn");
  // Without -create the indexer refuses the damaged index, exits non-zero and removes the segments
  // marker.
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_FALSE(fs::exists(IndexFolder() + "/segments"));
  EXPECT_EQ(Index(/*create=*/true).exitCode, 0);
  EXPECT_EQ(SortedHits("zanzibar"), "note.txt");
}

TEST_F(EngineTest, TwoIndexersOnOneIndexBothSucceed) {
  m_scratch.Write("one/a.txt", "concurrent one");
  m_scratch.Write("two/b.txt", "concurrent two");
  // The index is first created from an empty folder, so both concurrent runs add to an existing
  // index.
  Index(true, m_scratch / "empty");
  CaptureResult first, second;
  // Both threads write through references, and both are joined before the results are read.
  std::thread a([&] { first = Index(false, m_scratch / "one"); });
  std::thread b([&] { second = Index(false, m_scratch / "two"); });
  a.join();
  b.join();
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(SortedHits("concurrent"), "a.txt b.txt");
}

// A folder big enough for the indexer to build its documents on worker
// threads: all of them are found, and a second run finds them unchanged.
TEST_F(EngineTest, LargeFolderIsIndexedOnWorkerThreads) {
  // 40 small and 3 large files give the 43 documents the run's summary counts.
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    names.push_back("small" + std::to_string(i) + ".txt");
    WriteDoc(names.back(), "sharedword only" + std::to_string(i) + " in this note\n");
  }
  for (int i = 0; i < 3; ++i) {
    std::string text = "sharedword ";
    while (text.size() < 200000) text += "bulk" + std::to_string(text.size() % 997) + " ";
    names.push_back("large" + std::to_string(i) + ".txt");
    WriteDoc(names.back(), text + "endof" + std::to_string(i));
  }
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::string& name : names) all += (all.empty() ? "" : " ") + name;

  // Passed to the indexer through extraEnvironment, so only the child process sees it.
  const std::vector<std::string> workers = {"QUILLORY_ENGINE_WORKERS=4"};
  const CaptureResult first = Index(true, "", workers);
  EXPECT_NE(first.output.find("43 indexed, 0 unchanged, 0 removed, 0 skipped"), std::string::npos)
      << first.output;
  EXPECT_EQ(SortedHits("sharedword"), all);
  EXPECT_EQ(SortedHits("only17"), "small17.txt");
  EXPECT_EQ(SortedHits("endof2"), "large2.txt");

  // A second run without -create must find all 43 unchanged, even though they were built on worker
  // threads.
  const CaptureResult second = Index(false, "", workers);
  EXPECT_NE(second.output.find("0 indexed, 43 unchanged, 0 removed, 0 skipped"), std::string::npos)
      << second.output;

  // The same folder built on one thread gives the same answers.
  Index(true, "", {"QUILLORY_ENGINE_WORKERS=1"});
  EXPECT_EQ(SortedHits("sharedword"), all);
  EXPECT_EQ(SortedHits("endof2"), "large2.txt");
}

TEST_F(EngineTest, CommandLineMistakesAreUsageErrors) {
  // Exit code 2 is expected for an unknown class, an indexer missing its folder arguments and a
  // searcher missing its results path.
  EXPECT_EQ(Run({}, Res(), "NoSuchClass").exitCode, 2);
  EXPECT_EQ(Run({"-index", IndexFolder()}, Res(), "IndexHTMLZarn").exitCode, 2);
  EXPECT_EQ(Run({"only query"}, Res(), "SearchFilesZarn").exitCode, 2);
  // --help goes straight to the program, with no class path or class name, and must exit 0 with
  // the usage text.
  LaunchRequest help;
  help.arguments = {EngineProgram(), "--help"};
  Result<CaptureResult> shown = DefaultEnv().RunCapture(help, 10000, 1 << 16);
  ASSERT_TRUE(shown.ok());
  EXPECT_EQ(shown->exitCode, 0);
  EXPECT_NE(shown->output.find("SearchFilesZarn QUERY RESULTS"), std::string::npos);
}

}  // namespace
}  // namespace quillory
