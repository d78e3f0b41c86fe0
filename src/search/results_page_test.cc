/*
 * Exercises the results page functions with the SearchTest fixture, which installs the templates
 * "<html><body>" and "</body></html>" and ten small images in a scratch installation. Most tests
 * write a fragment at the results path, call PublishResults and compare the finished page. Others
 * check the path, the image copies and the rewrite of local paths on their own. No searcher runs,
 * and FakeEnv only records launches.
 */
#include "search/results_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "search/search_test_support.h"

namespace quillory {
namespace {

using ResultsPage = SearchTest;

// The fixture never creates the documents folder, so this shows GetResultsPath building both it
// and its Quillory subfolder.
TEST_F(ResultsPage, ResultsPathCreatesItsFolderWithParents) {
  ASSERT_FALSE(IsDirectory(documents));
  EXPECT_EQ(GetResultsPath(env), documents + "/Quillory/results.html");
  EXPECT_TRUE(IsDirectory(documents + "/Quillory"));
}

TEST_F(ResultsPage, ZeroBytesCutTemplatesAndAreDroppedFromTheFragment) {
  // Traced: the begin template stops at its zero byte ("<h1>"), the end template stops at its
  // first zero byte ("<end>") and the fragment loses its three zero bytes ("abc"), giving their
  // concatenation.
  scratch.Write("install/Quillory/res/templatebegin.html", std::string("<h1>\0cut", 8));
  scratch.Write("install/Quillory/res/templateend.html", std::string("<end>\0cut\0x", 11));
  scratch.Write(Rel(GetResultsPath(env)), std::string("a\0b\0\0c", 6));
  EXPECT_TRUE(PublishResults(env, "", false).ok());
  EXPECT_EQ(Read(ResultsPath()), "<h1>abc<end>");
  EXPECT_TRUE(Opened().empty());

  // A zero byte at the very start leaves ReadTextFile nothing, while the skipping reader keeps the
  // letters after it.
  EXPECT_EQ(ReadTextFile(scratch.Write("nul", std::string("\0abc", 4))), "");
  EXPECT_EQ(ReadTextFileSkipNul(scratch / "nul"), "abc");
  EXPECT_EQ(ReadTextFile(scratch / "missing"), "");
  EXPECT_EQ(ReadTextFileSkipNul(scratch / "missing"), "");
}

TEST_F(ResultsPage, MissingHugeOrOddTemplatesLeaveTheirPartEmpty) {
  std::string begin = install + std::string(kTemplateBegin);
  std::string end = install + std::string(kTemplateEnd);
  DeleteFile(begin);
  // Sparse: costs no disk, but is beyond what a page part may be.
  scratch.Write(Rel(end), "<footer>");
  // One byte over the limit makes the end template read as empty, and the begin template is gone,
  // so the page is the fragment alone.
  std::filesystem::resize_file(end, kMaxPagePartBytes + 1);
  scratch.Write(Rel(GetResultsPath(env)), "<p>hit</p>");
  EXPECT_TRUE(PublishResults(env, "", false).ok());
  EXPECT_EQ(Read(ResultsPath()), "<p>hit</p>");

  // A FIFO in place of a template would block a plain read.
  DeleteFile(end);
  // ReadTextFile must give the empty text here without waiting for a writer, because it reads only
  // regular files.
  ASSERT_EQ(mkfifo(end.c_str(), 0600), 0);
  EXPECT_EQ(ReadTextFile(end), "");
  // No fragment at all: the templates alone.
  scratch.Write(Rel(begin), "<head>");
  // Without a fragment, and with the end template still the FIFO, only the begin template is left.
  DeleteFile(ResultsPath());
  EXPECT_TRUE(PublishResults(env, "", false).ok());
  EXPECT_EQ(Read(ResultsPath()), "<head>");
}

TEST(ResultsPageRewrite, NeedsBothSettings) {
  struct Case {
    const char* replace;
    const char* url;
    const char* expected;
  };
  const char* page = R"(<a href="file:///srv/docs/a b.txt">/srv/docs/a</a> file:///other file://x)";
  const Case kCases[] = {
      {"", "", page},
      {"/srv/docs/", "", page},
      {"", "http://h/", page},
      {"srv/docs/", "http://h/docs/",
       R"(<a href="http://h/docs/a b.txt">/http://h/docs/a</a> other file://x)"},
      // Inserted text is not searched again; matching is case-sensitive.
      {"/SRV/", "http://h/", R"(<a href="srv/docs/a b.txt">/srv/docs/a</a> other file://x)"},
      {"s", "ss", R"(<a href="ssrv/docss/a b.txt">/ssrv/docss/a</a> other file://x)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.replace) + " -> " + c.url);
    EXPECT_EQ(RewriteLocalPaths(page, c.replace, c.url), c.expected);
  }
}

TEST_F(ResultsPage, RewriteReadsTheSettingsAndCoversTheTemplates) {
  scratch.Write("install/Quillory/res/templatebegin.html", R"(<link href="file:///style.css">)");
  scratch.Write(Rel(GetResultsPath(env)), R"(<a href="file:///srv/docs/a.txt">)");
  scratch.Write(
      Rel(dataRoot) + "Quillory/res/ql.ini",
      "[Parameters]\nPathToReplace=file:///srv/docs/\nReplacementURL=https://intra/docs/\n");
  EXPECT_TRUE(PublishResults(env, "", false).ok());
  EXPECT_EQ(Read(ResultsPath()),
            R"(<link href="style.css"><a href="https://intra/docs/a.txt"></body></html>)");
}

TEST_F(ResultsPage, MovesToTheOutputFileButNeverReplacesOne) {
  scratch.Write(Rel(GetResultsPath(env)), "<p>1</p>");
  std::string output = scratch / "out/page.html";
  CreateFolders(scratch / "out");
  EXPECT_TRUE(PublishResults(env, output, false).ok());
  EXPECT_EQ(Read(output), "<html><body><p>1</p></body></html>");
  EXPECT_FALSE(FileExists(ResultsPath()));

  // A second publish to the same output fails and keeps the first page, but the new page is still
  // written at the results path.
  scratch.Write(Rel(GetResultsPath(env)), "<p>2</p>");
  Status status = PublishResults(env, output, false);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("already exists"), std::string::npos);
  EXPECT_EQ(Read(output), "<html><body><p>1</p></body></html>");
  EXPECT_EQ(Read(ResultsPath()), "<html><body><p>2</p></body></html>");

  // A missing output folder: the page stays at the results path.
  scratch.Write(Rel(GetResultsPath(env)), "<p>3</p>");
  EXPECT_FALSE(PublishResults(env, scratch / "nowhere/page.html", false).ok());
  EXPECT_EQ(Read(ResultsPath()), "<html><body><p>3</p></body></html>");
}

TEST_F(ResultsPage, MovesAcrossFileSystems) {
  struct stat here, shm;
  // Skips unless /dev/shm is on another device. A plain rename cannot cross file systems, so this
  // checks that the page still arrives and the results file is gone.
  if (stat(scratch.Path().c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 ||
      here.st_dev == shm.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  std::string output = "/dev/shm/" + std::filesystem::path(scratch.Path()).filename().string();
  scratch.Write(Rel(GetResultsPath(env)), "<p>x</p>");
  EXPECT_TRUE(PublishResults(env, output, false).ok());
  EXPECT_EQ(Read(output), "<html><body><p>x</p></body></html>");
  EXPECT_FALSE(FileExists(ResultsPath()));
  DeleteFile(output);
}

TEST_F(ResultsPage, OpensThePageWhenAsked) {
  // Nothing writes a fragment here, so the page is the templates alone, opened visibly through
  // xdg-open.
  EXPECT_TRUE(PublishResults(env, "", true).ok());
  EXPECT_EQ(Opened(), std::vector<std::string>{ResultsPath()});
  ASSERT_EQ(env.launches.size(), 1u);
  EXPECT_FALSE(env.launches[0].hidden);
}

TEST_F(ResultsPage, AnUnwritableResultsPathWritesMovesAndOpensNothing) {
  // The results folder is a file.
  scratch.Write("home/Documents/Quillory", "not a folder");
  std::string output = scratch / "out.html";
  EXPECT_FALSE(PublishResults(env, output, true).ok());
  EXPECT_FALSE(FileExists(output));
  EXPECT_TRUE(Opened().empty());
  EXPECT_EQ(Read(documents + "/Quillory"), "not a folder");

  // The results path is a folder.
  std::filesystem::remove(documents + "/Quillory");
  CreateFolders(ResultsPath());
  EXPECT_FALSE(PublishResults(env, output, true).ok());
  EXPECT_FALSE(FileExists(output));
  EXPECT_TRUE(IsDirectory(ResultsPath()));
}

TEST_F(ResultsPage, CopiesTheImagesOverOldOnesAndSkipsMissingOnes) {
  std::string target = dataRoot + "Quillory/res/";
  CreateFolders(target);
  // corner_ll.gif starts out with other content, which shows overwriting. rule_top.gif has no
  // source and is skipped without stopping the other nine copies.
  scratch.Write(Rel(target) + "corner_ll.gif", "old");
  DeleteFile(install + "Quillory/res/rule_top.gif");
  CopyResultImages(env);
  for (std::string_view image : kResultImages) {
    SCOPED_TRACE(image);
    if (image == "rule_top.gif")
      EXPECT_FALSE(FileExists(target + std::string(image)));
    else
      EXPECT_EQ(Read(target + std::string(image)), "GIF89a:" + std::string(image));
  }
}

TEST_F(ResultsPage, ImagesCopiedOntoThemselvesStayWhole) {
  // With the data folder set to the installation, each copy's source and target are the same file,
  // and the images must keep their content.
  SetDataFolder(install);
  CopyResultImages(env);
  for (std::string_view image : kResultImages)
    EXPECT_EQ(Read(install + "Quillory/res/" + std::string(image)), "GIF89a:" + std::string(image));
}

}  // namespace
}  // namespace quillory
