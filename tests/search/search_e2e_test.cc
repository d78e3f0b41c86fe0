// The command-line search end to end: the installed program, started as
// another program would start it, searches an index that the installed
// engine built over a few small documents, and leaves the finished page in
// the output file. The page is then read by headless Chromium.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "platform/env.h"
#include "platform/file_system.h"
#include "testing/fake_env.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

// The text the program must print when the data folder holds no index.
const std::string kBuildIndexMessage =
    "In order to search your documents you must first build an index.";

std::string DistDir() {
  const char* dist = std::getenv("QUILLORY_DIST_DIR");
  return dist ? dist : "";
}

// Splits PATH on ':' (or "/usr/bin:/bin" when unset) and returns the first regular file of that
// name, else an empty string. For "/a:/b" it tries /a/NAME, then /b/NAME (end npos becomes 4), and
// stops when start reaches 5; an empty field gives "/NAME".
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string candidate = folders.substr(start, end - start) + "/" + name;
    std::error_code error;
    // The error_code form turns an unreadable folder into a miss instead of an exception.
    if (fs::is_regular_file(candidate, error)) return candidate;
    start = end + 1;
  }
  return {};
}

// exitCode stays -1 when the launch itself failed, since Quillory then returns a default
// ProgramRun.
struct ProgramRun {
  int exitCode = -1;
  std::string output;  // standard output and error
};

// A scratch installation whose programs are the installed ones (links into
// the dist tree) but whose tovrane.ini names a scratch data folder, a
// scratch home, and a few documents indexed by the installed engine.
class CommandLineSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dist = DistDir();
    ASSERT_TRUE(fs::exists(dist + "/Quillory/quillory"))
        << "the installed tree is missing: run cmake --install BUILD --prefix " << dist;
    fs::create_directories(scratch / "install/tovrane/res");
    // The link makes install/Quillory the installed program folder, while install/tovrane beside
    // it is a plain scratch folder holding only tovrane.ini.
    fs::create_directory_symlink(dist + "/Quillory", scratch / "install/Quillory");
    // Data Folder points the program at Data(), where BuildIndex writes the index.
    scratch.Write("install/tovrane/res/tovrane.ini",
                  "[Parameters]\nData Folder=" + Data() + "\nUser Mode=0\n");
    fs::create_directories(scratch / "home");

    // Four documents hold both budget and alpha (alpha.txt, my notes.txt, hostile.html, the oddly
    // named one); phrase.txt has hello world adjacent, reverse.txt has the two words apart.
    WriteDoc("alpha.txt", "The quarterly budget alpha report.\n");
    WriteDoc("my notes.txt", "Budget alpha notes, second copy.\n");
    WriteDoc("phrase.txt", "They said hello world exactly.\n");
    WriteDoc("reverse.txt", "The world said hello back.\n");
    // The title carries script and img markup written as entities, so it is text in the source and
    // must stay text on the results page.
    WriteDoc("hostile.html",
             "<html><head><title>&lt;script&gt;document.title='pwned'&lt;/script&gt;&lt;img src=x "
             "onerror=\"document.title='pwned'\"&gt;</title></head>"
             "<body><p>hostile budget alpha page</p></body></html>");
    // A file name with <, >, & and quotes, which must reach the page URL-encoded in links and
    // escaped in text.
    WriteDoc("<img src=x onerror=alert(1)> & 'odd'.txt", "budget alpha in an odd name\n");
  }

  std::string Data() const { return scratch / "data/"; }
  std::string Docs() const { return scratch / "docs"; }
  std::string Documents() const { return scratch / "home/Documents"; }
  // Where the program leaves the page; with a given output file it is moved from here.
  std::string ResultsPath() const { return Documents() + "/Quillory/results.html"; }
  std::string Engine() const { return DistDir() + "/Quillory/res/j2/bin/java"; }
  std::string Read(const std::string& path) const { return ReadWholeFile(path).value_or(""); }

  void WriteDoc(const std::string& name, const std::string& text) {
    scratch.Write("docs/" + name, text);
  }

  // IndexHTMLZarn over the documents, as the indexing pass starts it.
  void BuildIndex() {
    fs::create_directories(Data() + "Quillory/res/indexer/temp");
    LaunchRequest request;
    // The engine gets the index folder under Data(), the docs folder and the temp folder created
    // above, and runs in the installed indexer folder.
    request.arguments = {Engine(),
                         "-cp",
                         "x",
                         "IndexHTMLZarn",
                         "-create",
                         "-index",
                         Data() + "Quillory/res/index",
                         Docs(),
                         Data() + "Quillory/res/indexer/temp"};
    request.workingFolder = DistDir() + "/Quillory/res/indexer";
    // Two minutes (120000 ms) and at most 1 MiB of captured output.
    Result<CaptureResult> result = DefaultEnv().RunCapture(request, 120000, 1 << 20);
    ASSERT_TRUE(result.ok()) << result.status().message();
    ASSERT_EQ(result->exitCode, 0) << result->output;
    ASSERT_TRUE(fs::exists(Data() + "Quillory/res/index/segments"));
  }

  // The installed program with these arguments, no display, the scratch
  // installation and home.
  ProgramRun Quillory(const std::vector<std::string>& arguments) {
    LaunchRequest request;
    // The shell only joins standard error to standard output and drops the
    // display; the arguments pass through "$@" untouched.
    request.arguments = {"/bin/sh", "-c", "unset DISPLAY WAYLAND_DISPLAY; exec \"$@\" 2>&1", "sh",
                         scratch / "install/Quillory/quillory"};
    // They follow "sh", which the shell takes as $0, so they reach the program through "$@" after
    // its path.
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    request.workingFolder = scratch.Path();
    // TOVRANE_PATH names the scratch installation holding tovrane.ini; HOME and the XDG folders
    // put Documents and the config folder under scratch/home.
    request.extraEnvironment = {"TOVRANE_PATH=" + (scratch / "install/"),
                                "HOME=" + (scratch / "home"), "XDG_DOCUMENTS_DIR=" + Documents(),
                                "XDG_CONFIG_HOME=" + (scratch / "home/.config")};
    Result<CaptureResult> result = DefaultEnv().RunCapture(request, 120000, 1 << 20);
    EXPECT_TRUE(result.ok()) << result.status().message();
    if (!result.ok()) return {};
    return {result->exitCode, result->output};
  }

  // The documents a page links to, by file name, sorted.
  static std::vector<std::string> LinkedFiles(const std::string& page) {
    std::vector<std::string> names;
    // Captures what follows /docs/ in each q-title link, still URL-encoded as in the page; sorting
    // makes the list independent of ranking.
    const std::regex link("class=\"q-title\" href=\"file://[^\"]*/docs/([^\"]*)\"");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), link);
         it != std::sregex_iterator(); ++it)
      names.push_back((*it)[1]);
    std::sort(names.begin(), names.end());
    return names;
  }

  ScratchFolder scratch;
};

TEST_F(CommandLineSearch, BothCommandLineFormsLeaveTheFinishedPage) {
  BuildIndex();
  const std::string begin = Read(DistDir() + "/Quillory/res/templatebegin.html");
  const std::string end = Read(DistDir() + "/Quillory/res/templateend.html");
  ASSERT_FALSE(begin.empty());
  ASSERT_FALSE(end.empty());
  // Sorted byte-wise: '%' (0x25) precedes 'a' (0x61), 'h' and 'm', so the encoded odd name comes
  // first.
  const std::vector<std::string> kExpected = {
      "%3Cimg%20src=x%20onerror=alert(1)%3E%20%26%20%27odd%27.txt", "alpha.txt", "hostile.html",
      "my%20notes.txt"};

  struct Form {
    const char* label;
    std::vector<std::string> arguments;
    std::string output;
  };
  const std::string quotedOut = scratch / "quoted out.html";
  const std::string splitOut = scratch / "split-out.html";
  // The first form passes both settings in one argument with embedded quotes; the second passes
  // them as two arguments, the query unquoted with its space.
  const Form kForms[] = {
      {"one argument", {"Query=\"budget alpha\" Output_File=\"" + quotedOut + "\""}, quotedOut},
      {"split by a shell", {"Query=budget alpha", "Output_File=" + splitOut}, splitOut},
  };
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.label);
    ProgramRun run = Quillory(form.arguments);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string page = Read(form.output);
    ASSERT_FALSE(page.empty());
    // The page must begin with templatebegin.html and end with templateend.html byte for byte.
    EXPECT_EQ(page.substr(0, begin.size()), begin);
    EXPECT_EQ(page.substr(page.size() - end.size()), end);
    EXPECT_EQ(LinkedFiles(page), kExpected);
    EXPECT_NE(page.find("4 documents match"), std::string::npos);
    EXPECT_FALSE(fs::exists(ResultsPath()));  // moved, not copied
  }
}

TEST_F(CommandLineSearch, QueriesReachTheSearcherWhole) {
  BuildIndex();
  struct Case {
    const char* label;
    std::string query;
    std::vector<std::string> expected;
  };
  // Seven-byte "budget " repeated until at least 100 KB: 14629 copies, 102403 bytes, sent inside
  // one argument.
  std::string big;
  while (big.size() < 100 * 1024) big += "budget ";
  // An empty expected list checks only that a complete page was written, not which files it links.
  const Case kCases[] = {
      {"phrase with its quotes", "\"hello world\"", {"phrase.txt"}},
      {"words without quotes", "hello world", {"phrase.txt", "reverse.txt"}},
      {"command substitution", "$(touch PWNED) `touch PWNED2` hello", {}},
      {"leading dash", "-index /etc world", {}},
      {"trailing backslashes", "world\\\\", {"phrase.txt", "reverse.txt"}},
      {"a newline", "hello\nworld", {"phrase.txt", "reverse.txt"}},
      {"100 KB", big, {}},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string output = scratch / ("out" + std::to_string(n++) + ".html");
    // Each query is wrapped in quotes within the one-argument form, so its own quotes, backticks,
    // dashes and newlines must survive that parsing.
    ProgramRun run = Quillory({"Query=\"" + c.query + "\" Output_File=\"" + output + "\""});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string page = Read(output);
    EXPECT_NE(page.find("</html>"), std::string::npos);
    if (!c.expected.empty()) {
      EXPECT_EQ(LinkedFiles(page), c.expected);
    }
  }
  // Neither substitution may have run: no PWNED file in the working folder or in the data folder's
  // res.
  EXPECT_FALSE(fs::exists(scratch / "PWNED"));
  EXPECT_FALSE(fs::exists(scratch / "PWNED2"));
  EXPECT_FALSE(fs::exists(Data() + "Quillory/res/PWNED"));
}

// No BuildIndex here, so the data folder holds no index.
TEST_F(CommandLineSearch, WithoutALocalIndexItSaysSoAndWritesNothing) {
  const std::string output = scratch / "out.html";
  ProgramRun run = Quillory({"Query=\"budget\" Output_File=\"" + output + "\""});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find(kBuildIndexMessage), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(output));
  EXPECT_FALSE(fs::exists(ResultsPath()));
}

TEST_F(CommandLineSearch, AnExistingOutputFileIsKept) {
  BuildIndex();
  // An output file that already exists must stay as it was, with a nonzero exit and "already
  // exists" in the output.
  const std::string output = scratch.Write("taken.html", "someone else's file");
  ProgramRun run = Quillory({"Query=\"budget\" Output_File=\"" + output + "\""});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find("already exists"), std::string::npos) << run.output;
  EXPECT_EQ(Read(output), "someone else's file");
  // The page then stays at ResultsPath instead of being moved.
  EXPECT_NE(Read(ResultsPath()).find("alpha.txt"), std::string::npos);

  // With no output file the page stays at the results path.
  fs::remove(ResultsPath());
  run = Quillory({"Query=\"hello\" Output_File=\"\""});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(Read(ResultsPath()).find("phrase.txt"), std::string::npos);
}

// The finished page as a browser builds it: every hit is a link to its
// original document, and the hostile title and file name stay text.
TEST_F(CommandLineSearch, ChromiumShowsLinksAndKeepsHostileTitlesAsText) {
  const std::string chromium = FindProgram("chromium");
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed";
  BuildIndex();
  // The page where the window's search leaves it, with its images beside it.
  ProgramRun run = Quillory({"Query=\"budget alpha\" Output_File=\"\""});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The installed .gif files are copied to Documents/Quillory/res beside the results page before
  // Chromium loads it.
  fs::create_directories(Documents() + "/Quillory/res");
  for (const auto& entry : fs::directory_iterator(DistDir() + "/Quillory/res"))
    if (entry.path().extension() == ".gif")
      fs::copy_file(entry.path(),
                    Documents() + "/Quillory/res/" + entry.path().filename().string());

  LaunchRequest request;
  // --dump-dom makes headless Chromium print the loaded DOM to standard output; its user data
  // folder is in scratch and background network features are turned off.
  request.arguments = {chromium,
                       "--headless",
                       "--no-sandbox",
                       "--disable-gpu",
                       "--disable-quic",
                       "--no-first-run",
                       "--disable-background-networking",
                       "--disable-component-update",
                       "--disable-sync",
                       "--user-data-dir=" + (scratch / "chromium"),
                       "--dump-dom",
                       "file://" + ResultsPath()};
  request.extraEnvironment = {"HOME=" + (scratch / "home")};
  Result<CaptureResult> result = DefaultEnv().RunCapture(request, 120000, 16 << 20);
  ASSERT_TRUE(result.ok()) << result.status().message();
  const std::string& dom = result->output;
  // q-results in the DOM shows the results page itself was loaded.
  ASSERT_NE(dom.find("q-results"), std::string::npos) << dom;

  // No script ran: the title is the template's, and the hostile texts are
  // still text, not elements.
  EXPECT_NE(dom.find("<title>Quillory search results</title>"), std::string::npos);
  // pwned in the title element, a script element or an img element with src x would mean the
  // markup was parsed as markup.
  EXPECT_EQ(dom.find("pwned</title>"), std::string::npos);
  EXPECT_EQ(dom.find("<script>document"), std::string::npos);
  EXPECT_EQ(dom.find("<img src=\"x\""), std::string::npos);
  EXPECT_EQ(dom.find("<img src=x"), std::string::npos);
  // The entities survive serialization, which shows the title and the odd file name remained text.
  EXPECT_NE(dom.find("&lt;script&gt;document.title='pwned'&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(dom.find("&lt;img src=x onerror=alert(1)&gt; &amp; 'odd'.txt"), std::string::npos);

  // Every hit's title links to the original document.
  const std::regex link("<a class=\"q-title\" href=\"([^\"]*)\">");
  std::vector<std::string> targets;
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), link); it != std::sregex_iterator();
       ++it)
    targets.push_back((*it)[1]);
  std::sort(targets.begin(), targets.end());
  // Expected hrefs are the docs folder URL plus each encoded name, in the same sorted order as
  // kExpected.
  const std::string docs = "file://" + Docs() + "/";
  EXPECT_EQ(targets, (std::vector<std::string>{
                         docs + "%3Cimg%20src=x%20onerror=alert(1)%3E%20%26%20%27odd%27.txt",
                         docs + "alpha.txt", docs + "hostile.html", docs + "my%20notes.txt"}));
}

}  // namespace
}  // namespace quillory
