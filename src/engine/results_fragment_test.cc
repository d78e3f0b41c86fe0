/*
 * Tests that the results fragment escapes text taken from documents and paths, both in element
 * content and in the link attribute. They also check that hits past the detailed count become
 * compact lines titled by their file name, and that the error fragment escapes its message and
 * query. The last test checks which temporary converter file names map back to an original
 * document name and which give an empty name.
 */
#include "engine/results_fragment.h"

#include <gtest/gtest.h>

#include "engine/indexer.h"

namespace quillory::engine {
namespace {

TEST(ResultsFragment, EscapesEverythingFromDocumentsAndPaths) {
  SearchOutcome outcome;
  outcome.query = "<img src=x onerror=alert(1)>";
  outcome.matchCount = 2;
  SearchHit hostile;
  // The path mixes a quote, an apostrophe, angle brackets, an ampersand, spaces, '#', '?', '%' and
  // the invalid byte 0xFF. In the link every one of them must be percent-encoded. In the visible
  // path only the HTML characters are escaped, 0xFF shows as U+FFFD (EF BF BD), and '#', '?', '%'
  // and the spaces stay as they are.
  hostile.path = "/docs/a\"b'<c>&d #e?f%g h\xFF.txt";
  hostile.title = "<script>alert('t')</script>";
  hostile.snippetHtml = "<mark>x</mark>";
  SearchHit plain;
  plain.path = "/docs/plain.txt";
  outcome.hits = {hostile, plain};
  // With detailedCount at 1 only the first hit goes into the numbered list. The untitled second
  // hit falls into the q-more section, where its title comes from its file name, "plain.txt".
  outcome.detailedCount = 1;

  const std::string html = FormatResultsFragment(outcome);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(&#39;t&#39;)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(html.find("href=\"file:///docs/a%22b%27%3Cc%3E%26d%20%23e%3Ff%25g%20h%FF.txt\""),
            std::string::npos);
  EXPECT_NE(html.find("/docs/a&quot;b&#39;&lt;c&gt;&amp;d #e?f%g h\xEF\xBF\xBD.txt"),
            std::string::npos);
  // The second hit is a compact line, titled by its file name.
  EXPECT_NE(html.find("<div class=\"q-more\">"), std::string::npos);
  EXPECT_NE(html.find(">plain.txt</a> <span class=\"q-path\">/docs/plain.txt</span>"),
            std::string::npos);
}

TEST(ResultsFragment, ErrorSaysSoPlainly) {
  const std::string html = FormatErrorFragment("No index <here>", "a\"b");
  EXPECT_NE(html.find("<p class=\"q-error\">No index &lt;here&gt;</p>"), std::string::npos);
  EXPECT_NE(html.find("a&quot;b"), std::string::npos);
}

TEST(TempNames, MapToTheOriginalDocument) {
  struct Case {
    std::string_view temp;
    std::string_view original;
  };
  // A name maps back only when it ends in lowercase ".html" after another extension. For "ppt" and
  // "PPTX" sources an extra ".rtf" is stripped as well, while "notes.rtf.html" keeps its ".rtf". A
  // trailing ".2", an uppercase ".HTML", a bare ".html" or a name without ".html" all give an
  // empty name.
  const Case kCases[] = {
      {"report.doc.html", "report.doc"},
      {"report.pdf.html", "report.pdf"},
      {"report.xls.html", "report.xls"},
      {"slides.ppt.rtf.html", "slides.ppt"},
      {"Slides.PPTX.rtf.html", "Slides.PPTX"},
      {"notes.rtf.html", "notes.rtf"},
      {"report.xls.html.2", ""},
      {"slides.ppt.rtf", ""},
      {"report.pdf", ""},
      {"scan.tif", ""},
      {".html", ""},
      {"page.HTML", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.temp);
    EXPECT_EQ(OriginalNameForTempFile(c.temp), c.original);
  }
}

}  // namespace
}  // namespace quillory::engine
