/*
 * Tests for PDF text extraction. The command lines must split back into exactly the intended
 * arguments, whatever a path holds. CountHtmlTextBytes must count body text and never markup.
 * ExtractPdfText runs inside an IndexingSandbox whose fake pdftohtml and Brevold write files; it
 * must fall back to recognition only below the threshold and with the engine installed, hand
 * Brevold the copy and then its image, and leave no output when no program yields text.
 * RemoveLineBreaks is checked on mixed-case tags, an embedded zero byte and a missing file.
 */
#include "indexing/pdf_extraction.h"

#include <gtest/gtest.h>

#include "indexing/indexing_test_support.h"

namespace quillory {
namespace {

// A pdftohtml page carrying `textBytes` bytes of text in its body, wrapped in
// far more markup than that.
std::string HtmlWithText(size_t textBytes) {
  // The doctype, head, style block and 1000 trailing blanks add far more than 600 bytes that are
  // not text. HtmlWithText(0) is expected to count 0, so none of them, nor the newlines between
  // tags, may be counted. Only the run of 'w' is.
  return "<!DOCTYPE html>\n<html><head><title>/tmp/some/long/title/of/the/page</title>\n"
         "<style type=\"text/css\">\n<!--\n.xflip { transform: scaleX(-1); }\n-->\n</style>\n"
         "</head>\n<body bgcolor=\"#A0A0A0\">\n<a name=1></a>" +
         std::string(textBytes, 'w') + "<br/>\n<hr/>\n</body>\n</html>\n" + std::string(1000, ' ');
}

// Each input holds something a shell or a template could split or expand: a leading dash, command
// substitution, quotes and backslashes, the words OUTPUT and INPUT, a line break, raw high bytes,
// and a trailing backslash that could swallow a closing quote.
TEST(PdfCommandLines, EveryPathIsExactlyOneArgument) {
  // A root with a blank and quotes shows that the install root is quoted as part of the program
  // path as well.
  const std::string root = "/opt/a \"b\"/";
  for (const std::string& input :
       {std::string("/d/-x.pdf"), std::string("/d/$(touch x)`id`.pdf"),
        std::string("/d/a\"b\\\" c.pdf"), std::string("/d/OUTPUT INPUT.pdf"),
        std::string("/d/line\nbreak \xff\xfe.pdf"), std::string("/d/trailing\\")}) {
    SCOPED_TRACE(input);
    // The output reuses the input after "/d/", so it carries the same characters. For example,
    // "/d/-x.pdf" gives "/t/-x.pdf.html".
    const std::string output = "/t/" + input.substr(3) + ".html";
    EXPECT_EQ(SplitCommandLine(BuildPdfToHtmlCommandLine(root, input, output, false, false)),
              (std::vector<std::string>{root + "Quillory/res/html converter/pdftohtml", "-i",
                                        "-noframes", input, output}));
    EXPECT_EQ(SplitCommandLine(BuildBrevoldCommandLine(root, input)),
              (std::vector<std::string>{root + "brevold/brevold", input, "TXT"}));
  }
  // With the complex layout "-c" replaces "-i", and with frames "-noframes" is left out.
  EXPECT_EQ(SplitCommandLine(BuildPdfToHtmlCommandLine("/r/", "/a.pdf", "/o.html", true, true)),
            (std::vector<std::string>{"/r/Quillory/res/html converter/pdftohtml", "-c", "/a.pdf",
                                      "/o.html"}));
}

// "a  b\n\n c" plus "d" counts 6: a, one blank, b, one blank, c, d. The comment is skipped. With
// no <body the whole 21-byte string counts. "<body>unclosed <tag" counts 8, so neither the
// unclosed tag nor the blank before it counts. The last case stops at the limit, 600, though 5000
// bytes are present.
TEST(CountHtmlTextBytes, CountsTextNotMarkup) {
  EXPECT_EQ(CountHtmlTextBytes(HtmlWithText(0)), 0u);
  EXPECT_EQ(CountHtmlTextBytes(HtmlWithText(599)), 599u);
  EXPECT_EQ(CountHtmlTextBytes("<body>a  b\n\n c<!-- hidden -->d</body>"), 6u);
  EXPECT_EQ(CountHtmlTextBytes("plain text, no markup"), 21u);
  EXPECT_EQ(CountHtmlTextBytes("<body>unclosed <tag"), 8u);
  EXPECT_EQ(CountHtmlTextBytes(HtmlWithText(5000), 600), 600u);
}

struct FallbackCase {
  std::string name;
  size_t textBytes;
  bool isEngineInstalled;
  bool isFallback;
};

TEST(ExtractPdfText, FallsBackToOcrOnlyBelow600BytesOfTextWithTheEngine) {
  // The first two cases straddle kOcrThresholdBytes: 599 falls back and 600 does not, so the test
  // is strictly "less than". With no engine, even an empty page never falls back.
  const FallbackCase kCases[] = {
      {"599 bytes, engine", 599, true, true},
      {"600 bytes, engine", 600, true, false},
      {"no text, engine", 0, true, true},
      {"no text, no engine", 0, false, false},
  };
  for (const FallbackCase& c : kCases) {
    SCOPED_TRACE(c.name);
    IndexingSandbox box;
    if (c.isEngineInstalled) box.InstallOcrEngine();
    const std::string input = box.scratch.Write("docs/Scan One.pdf", "%PDF-1.4");
    // The output is the input's name plus ".html", so B is ".../Scan One.pdf" and Brevold's copy
    // is "Scan One.pdf.pdf", as checked below.
    const std::string output = box.TemporaryFolder() + "/Scan One.pdf.html";
    CreateFolders(box.TemporaryFolder());
    box.pdftohtml = [&](const std::string&, const std::string& out) {
      WriteWholeFile(out, HtmlWithText(c.textBytes));
    };
    box.brevold = [&](const std::string& in) {
      EXPECT_EQ(ReadWholeFile(in), "%PDF-1.4");  // the copy of the input
      // The fake writes its text beside its input: "Scan One.pdf.pdf" minus ".pdf" plus ".txt" is
      // B + ".txt". ExtractPdfText must move it to O. The "<br>" inside shows that the line breaks
      // are removed after the move.
      WriteWholeFile(in.substr(0, in.size() - 4) + ".txt", "recognised<br>words");
    };
    EXPECT_TRUE(ExtractPdfText(box.env, box.installRoot, input, output, false, false));
    ASSERT_EQ(box.pdftohtmlRuns.size(), 1u);
    // launches[0] and waits[0] belong to pdftohtml, which always runs first; waits[1] belongs to
    // Brevold.
    EXPECT_EQ(box.env.launches[0].workingFolder, box.installRoot + "tovrane/res/convert");
    EXPECT_EQ(box.env.waits[0].second, kPdfToHtmlTimeoutMs);
    if (c.isFallback) {
      ASSERT_EQ(box.brevoldRuns.size(), 1u);
      EXPECT_EQ(box.brevoldRuns[0][1], box.TemporaryFolder() + "/Scan One.pdf.pdf");
      EXPECT_EQ(box.env.waits[1].second, kBrevoldTimeoutMs);
      EXPECT_EQ(ReadWholeFile(output), "recognised words");
    } else {
      EXPECT_TRUE(box.brevoldRuns.empty());
      // Without the fallback O keeps pdftohtml's page, and removing the "<br/>" leaves its text
      // count unchanged.
      EXPECT_EQ(CountHtmlTextBytes(*ReadWholeFile(output)), c.textBytes);
    }
  }
}

// The link's target does not exist. The engine check must therefore follow the link, and an empty
// page then still runs no Brevold.
TEST(ExtractPdfText, ADanglingEngineLinkDoesNotEnableTheFallback) {
  IndexingSandbox box;
  std::filesystem::create_directories(box.installRoot + "brevold/ocr");
  std::filesystem::create_symlink("/nonexistent/tesseract",
                                  box.installRoot + "brevold/ocr/tesseract");
  box.pdftohtml = [](const std::string&, const std::string& out) { WriteWholeFile(out, ""); };
  CreateFolders(box.TemporaryFolder());
  ExtractPdfText(box.env, box.installRoot, "/d/a.pdf", box.TemporaryFolder() + "/a.pdf.html", false,
                 false);
  EXPECT_TRUE(box.brevoldRuns.empty());
}

// The first run, on B + ".pdf", leaves only an image. A second run on B + ".tif" yields the text.
// B keeps the input's ".PDF" in upper case, and the copy's suffix ".pdf" is appended after it.
TEST(ExtractPdfText, SecondBrevoldRunTakesTheImageKeepingTheLetterCase) {
  IndexingSandbox box;
  box.InstallOcrEngine();
  CreateFolders(box.TemporaryFolder());
  const std::string input = box.scratch.Write("docs/Mixed Case.PDF", "%PDF");
  const std::string output = box.TemporaryFolder() + "/Mixed Case.PDF.html";
  const std::string base = box.TemporaryFolder() + "/Mixed Case.PDF";
  // A bare "<p>" carries no text, which forces the fallback.
  box.pdftohtml = [](const std::string&, const std::string& out) { WriteWholeFile(out, "<p>"); };
  box.brevold = [&](const std::string& in) {
    if (EndsWith(in, ".pdf")) WriteWholeFile(base + ".tif", "II*");
    if (EndsWith(in, ".tif")) WriteWholeFile(base + ".txt", "from the image");
  };
  ExtractPdfText(box.env, box.installRoot, input, output, false, false);
  ASSERT_EQ(box.brevoldRuns.size(), 2u);
  EXPECT_EQ(box.brevoldRuns[0],
            (std::vector<std::string>{box.installRoot + "brevold/brevold", base + ".pdf", "TXT"}));
  EXPECT_EQ(box.brevoldRuns[1],
            (std::vector<std::string>{box.installRoot + "brevold/brevold", base + ".tif", "TXT"}));
  EXPECT_EQ(ReadWholeFile(output), "from the image");
}

// This test gives Brevold no behaviour, so no text file appears. O must then be gone, although
// pdftohtml had written "<p>" into it.
TEST(ExtractPdfText, NoTextFromBrevoldLeavesNoOutput) {
  IndexingSandbox box;
  box.InstallOcrEngine();
  CreateFolders(box.TemporaryFolder());
  const std::string output = box.TemporaryFolder() + "/a.pdf.html";
  box.pdftohtml = [](const std::string&, const std::string& out) { WriteWholeFile(out, "<p>"); };
  ExtractPdfText(box.env, box.installRoot, "/d/a.pdf", output, false, false);
  EXPECT_EQ(box.brevoldRuns.size(), 1u);
  EXPECT_FALSE(FileExists(output));
}

TEST(ExtractPdfText, MissingPdfToHtmlLeavesNoOutputAndRunsNoOcr) {
  IndexingSandbox box;
  box.InstallOcrEngine();
  // Every launch fails, so there is no page. Only the one pdftohtml launch is attempted: Brevold
  // is not tried, although the engine is installed.
  box.env.onLaunch = [](const LaunchRequest&) { return false; };  // cannot start
  const std::string output = box.TemporaryFolder() + "/a.pdf.html";
  ExtractPdfText(box.env, box.installRoot, "/d/a.pdf", output, false, false);
  EXPECT_EQ(box.env.launches.size(), 1u);
  EXPECT_FALSE(FileExists(output));
}

// Only the lower-case forms are replaced; "<BR>" stays. The s-suffixed literal puts a zero byte in
// the file, and the bytes after it must still be rewritten. A missing file must not be created.
TEST(RemoveLineBreaks, JoinsLayoutLines) {
  ScratchFolder scratch;
  using namespace std::string_literals;
  const std::string file = scratch.Write("a.html", "first<br>second<br/>third<BR>\0after<br>"s);
  RemoveLineBreaks(file);
  EXPECT_EQ(ReadWholeFile(file), "first second third<BR>\0after "s);
  RemoveLineBreaks(scratch / "missing.html");
  EXPECT_FALSE(FileExists(scratch / "missing.html"));
}

}  // namespace
}  // namespace quillory
