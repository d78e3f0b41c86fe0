// "quillory -i" end to end through the installed program: a tree of every
// kind of document, the saved options and root folders, one unattended pass,
// then command-line searches that must find each document by its own word.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/results_fragment.h"
#include "platform/env.h"
#include "platform/file_system.h"
#include "testing/fake_env.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kPassTimeoutMs = 600000;

std::string Dist() {
  const char* dist = std::getenv("QUILLORY_DIST_DIR");
  return dist ? dist : "";
}

class UnattendedPass : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing installed tree skips each test here instead of failing it.
    if (!fs::exists(Dist() + "/Quillory/quillory")) GTEST_SKIP() << "no installed tree";
    fs::create_directories(DataFolder() + "res");
    // IndexPDF, IndexDoc, IndexPPT and IndexXLS are each set to 1 before the first pass, with CRLF
    // line ends.
    WriteWholeFile(DataFolder() + "res/ql.ini",
                   "[Parameters]\r\nIndexPDF=1\r\nIndexDoc=1\r\nIndexPPT=1\r\nIndexXLS=1\r\n");
    // The list of roots holds one line, the tree, so everything Add and Write place there is in
    // scope.
    WriteWholeFile(DataFolder() + "res/indexlist.txt", Tree() + "\r\n");
  }

  std::string Home() const { return scratch / "home"; }
  // DataRoot is the documents folder, as "Data Folder" is empty when installed.
  std::string DataFolder() const { return scratch / "home/Documents/Quillory/"; }
  std::string Tree() const { return scratch / "tree"; }

  // Copies a fixture to a path under the tree, creating missing folders and replacing an earlier
  // copy, and returns the absolute path a results page must link to.
  std::string Add(const std::string& relative, const std::string& fixture) {
    const std::string target = Tree() + "/" + relative;
    fs::create_directories(fs::path(target).parent_path());
    fs::copy_file(fixture, target, fs::copy_options::overwrite_existing);
    return target;
  }
  // The "tree/" prefix puts the file under Tree(), and the returned path is the one ExpectFound
  // compares against.
  std::string Write(const std::string& relative, const std::string& contents) {
    return scratch.Write("tree/" + relative, contents);
  }

  CaptureResult Run(std::vector<std::string> arguments) {
    LaunchRequest request;
    request.arguments = {Dist() + "/Quillory/quillory"};
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    // HOME and the XDG folders point into the scratch home, so DataFolder() lies there, and the
    // display variables are set empty.
    request.extraEnvironment = {"TOVRANE_PATH=" + Dist() + "/",
                                "HOME=" + Home(),
                                "XDG_CONFIG_HOME=" + Home() + "/.config",
                                "XDG_DOCUMENTS_DIR=" + Home() + "/Documents",
                                "DISPLAY=",
                                "WAYLAND_DISPLAY="};
    request.workingFolder = scratch.Path();
    // Ten minutes per launch (kPassTimeoutMs), at most 1 << 20 = 1,048,576 bytes of captured
    // output; a failed launch is recorded and yields a default CaptureResult.
    Result<CaptureResult> result = DefaultEnv().RunCapture(request, kPassTimeoutMs, 1 << 20);
    EXPECT_TRUE(result.ok());
    return result.ok() ? *result : CaptureResult{};
  }

  // ASSERT here returns only from Index, not from the test, so later checks still run after a
  // failed pass.
  void Index() {
    CaptureResult pass = Run({"-i"});
    ASSERT_EQ(pass.exitCode, 0);
    ASSERT_TRUE(FileExists(DataFolder() + "res/index/segments"));
  }

  // The results page of a command-line search for word.
  std::string Search(const std::string& word) {
    // One output file per word, deleted first so a page left by an earlier search for the same
    // word cannot pass for this one.
    const std::string output = scratch / ("results-" + word + ".html");
    DeleteFile(output);
    CaptureResult search = Run({"Query=" + word, "Output_File=" + output});
    EXPECT_EQ(search.exitCode, 0) << word;
    return ReadWholeFile(output).value_or("");
  }

  void ExpectFound(const std::string& word, const std::string& document) {
    SCOPED_TRACE(word + " in " + document);
    const std::string page = Search(word);
    // Matched by engine::FileUrl of the path, so a name with spaces, quotes or $ must appear in
    // that URL form.
    EXPECT_NE(page.find(engine::FileUrl(document)), std::string::npos) << page;
  }

  std::string ConversionsSince(size_t logSize) {
    std::string log = ReadWholeFile(DataFolder() + "res/ql.log").value_or("");
    return log.substr(std::min(logSize, log.size()));
  }

  ScratchFolder scratch;
};

TEST_F(UnattendedPass, FindsEveryKindOfDocumentThenConvertsNothingTheSecondTime) {
  const std::string convert = QUILLORY_CONVERT_DATA;
  const std::string indexing = QUILLORY_INDEXING_DATA;
  struct Document {
    std::string word;
    std::string path;
  };
  // Each entry pairs the word searched for with the absolute path its results page must link to.
  const std::vector<Document> documents = {
      {"duneplover", Write("plain.txt", "A plain text note about the duneplover.\n")},
      {"hazelquartz", Write("page.html", "<html><body><p>hazelquartz</p></body></html>")},
      {"mossfalcon", Write("notes.md", "# Notes\n\nThe mossfalcon is a listed text type.\n")},
      {"marmosetrix", Add("report.doc", convert + "/sample.doc")},
      {"lanternpike", Add("report.pdf", indexing + "/text.pdf")},
      {"zebracorn", Add("nested/deeper/Sample Word.docx", convert + "/sample.docx")},
      {"pangolumen", Add("nested/sample.rtf", convert + "/sample.rtf")},
      {"narwhalpine", Add(".hidden/sample.xls", convert + "/sample.xls")},
      {"tapirmonsoon", Add(".hidden/sample.xlsx", convert + "/sample.xlsx")},
      {"kestrelmoon", Add("slides/sample.ppt", convert + "/sample.ppt")},
      {"heronvelvet", Add("slides/sample.PPTX", convert + "/sample.pptx")},
      {"marmalade", Add("scans/scanned.pdf", indexing + "/scanned.pdf")},
      {"gravelwren", Write("odd/$(touch pwned) \"q\" -x.txt", "gravelwren\n")},
  };
  // Bad documents beside good ones: they cost nothing but their own text.
  Add("bad/corrupt.pdf", indexing + "/corrupt.pdf");
  Add("bad/truncated.docx", convert + "/truncated.docx");
  Write("bad/good.txt", "cobaltsnipe\n");
  // A link from nested/loop back to the tree root makes the walk cyclic; the pass must still exit
  // 0 within kPassTimeoutMs.
  fs::create_directory_symlink(Tree(), Tree() + "/nested/loop");

  Index();
  for (const Document& document : documents) ExpectFound(document.word, document.path);
  ExpectFound("cobaltsnipe", Tree() + "/bad/good.txt");
  // The odd file name holds shell command substitution; no file named pwned may appear in the
  // working folder or beside the document.
  EXPECT_FALSE(fs::exists(scratch / "pwned"));
  EXPECT_FALSE(fs::exists(Tree() + "/odd/pwned"));
  EXPECT_TRUE(fs::is_empty(DataFolder() + "res/indexer/temp"));

  // An unchanged tree: nothing is converted again, the index still answers.
  const std::string registerBefore = *ReadWholeFile(DataFolder() + "res/index/qlhash");
  // Both files are read before the second pass to show it leaves them byte for byte unchanged.
  const std::string extractionBefore = *ReadWholeFile(DataFolder() + "res/ql.ini");
  Index();
  EXPECT_EQ(ReadWholeFile(DataFolder() + "res/index/qlhash"), registerBefore);
  EXPECT_EQ(ReadWholeFile(DataFolder() + "res/ql.ini"), extractionBefore);  // no Text Extraction
  // documents[5] is the .docx under nested/deeper.
  ExpectFound("zebracorn", documents[5].path);

  // A changed document is converted again and found by its new word.
  WriteWholeFile(Tree() + "/nested/deeper/late.rtf", "{\\rtf1 latecomerword}");
  // Rewriting plain.txt means the third pass must replace its old text.
  Write("plain.txt", "Now the note speaks of the sandmartin.\n");
  Index();
  ExpectFound("latecomerword", Tree() + "/nested/deeper/late.rtf");
  // documents[0] is plain.txt, now holding only the new word.
  ExpectFound("sandmartin", documents[0].path);
}

TEST_F(UnattendedPass, BuildNewIndexStartsAFreshIndex) {
  const std::string first = Write("first.txt", "oldcormorant\n");
  Index();
  ExpectFound("oldcormorant", first);

  fs::remove(first);
  const std::string second = Write("second.txt", "newpelican\n");
  // Replacing ql.ini drops the four Index flags and sets only Build New Index.
  WriteWholeFile(DataFolder() + "res/ql.ini", "[Parameters]\r\nBuild New Index=1\r\n");
  Index();
  ExpectFound("newpelican", second);
  // After a fresh index the removed first.txt must no longer be linked from a search for its word.
  EXPECT_EQ(Search("oldcormorant").find(engine::FileUrl(first)), std::string::npos);
}

TEST_F(UnattendedPass, MissingRootsAndNoFoldersFinishCleanly) {
  // Three roots: a folder that does not exist, a single file rather than a folder, and the tree
  // itself.
  WriteWholeFile(DataFolder() + "res/indexlist.txt",
                 scratch / "missing" + "\r\n" + Tree() + "/file.txt\r\n" + Tree() + "\r\n");
  const std::string text = Write("file.txt", "lonelyheron\n");
  Index();
  ExpectFound("lonelyheron", text);

  WriteWholeFile(DataFolder() + "res/indexlist.txt", "");
  // Run directly, so only the exit code is asserted, not a segments file.
  CaptureResult pass = Run({"-i"});
  EXPECT_EQ(pass.exitCode, 0);
  // With no roots, qlhash must hold exactly two zero bytes.
  EXPECT_EQ(ReadWholeFile(DataFolder() + "res/index/qlhash"), std::string(2, '\0'));
}

TEST_F(UnattendedPass, HugeTextFileDoesNotStopThePass) {
  std::string huge = "bulkyotter opens a very long file\n";
  // 50u << 20 = 52,428,800 bytes: the first line with its word, then 'x' padding with no line
  // break.
  huge.resize(50u << 20, 'x');
  const std::string big = Write("big/huge.txt", huge);
  const std::string small = Write("big/small.txt", "tinyfinch\n");
  Index();
  ExpectFound("tinyfinch", small);
  ExpectFound("bulkyotter", big);
}

}  // namespace
}  // namespace quillory
