/*
 * Checks the HTML extractor, the charset and markup sniffers, the text decoders and
 * ExtractDocument on small inputs with exact expected output, plus one timing test on pathological
 * markup. The table-driven cases use SCOPED_TRACE, so a failure names the input that caused it.
 */
#include "engine/html_text.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/document_reader.h"
#include "engine/text_decode.h"

namespace quillory::engine {
namespace {

TEST(HtmlText, ExtractsTitleAndVisibleText) {
  struct Case {
    std::string_view html;
    std::string_view title;
    std::string_view body;
  };
  // Each row holds the HTML, the expected title and the expected body. The rows cover entities,
  // raw-text elements, inline versus block tags, a literal '<', a quoted '>', and an unclosed
  // comment, title and quote.
  const Case kCases[] = {
      {"<html><head><title>T &amp; U</title></head><body><p>Hello</p></body></html>", "T & U",
       "Hello"},
      {"<p>a</p><script>var x = '</p>';</script><style>p{}</style><p>b</p>", "", "a b"},
      {"<SCRIPT type=x>hidden</SCRIPT >shown", "", "shown"},
      {"Hel<b>lo</b> wor<span>ld</span><br>next", "", "Hello world next"},
      {"&lt;tag&gt; &#233;&#xE9; &eacute; &nbsp;x &#150; &bogus; & alone", "",
       "<tag> éé é x \xE2\x80\x93 &bogus; & alone"},
      {"a <!-- hidden --> b <!DOCTYPE html> c <?php x ?> d", "", "a b c d"},
      {"1 < 2 and 3 <4", "", "1 < 2 and 3 <4"},
      {"<a title=\"x > y\">link</a> text", "", "link text"},
      {"<p>unclosed <b>bold <i>italic", "", "unclosed bold italic"},
      {"<title>never ends<p>body text", "never ends", "body text"},
      {"before <!-- unclosed comment", "", "before"},
      {"<a href=\"unclosed>text</a> after", "", "text after"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.html);
    const HtmlText text = ExtractHtmlText(c.html);
    EXPECT_EQ(text.title, c.title);
    EXPECT_EQ(text.body, c.body);
  }
}

TEST(HtmlText, DeepNestingAndHostileMarkupStayLinear) {
  // Three inputs that would be slow if scans restarted: 100000 nested <div>s, 200000 '<' with one
  // "<a" at the end, and 50000 tags, each opening a quote that only the next tag closes.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<div>";
  deep += "needle";
  std::string noClose(200000, '<');
  noClose += "a";
  std::string quotes;
  for (int i = 0; i < 50000; ++i) quotes += "<a title=\"x>";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ExtractHtmlText(deep).body, "needle");
  // Each '<' followed by another '<' is text. The final "<a" opens a tag with no '>', which ends
  // the page, so the body is 200001 - 2 = 199999 bytes.
  EXPECT_EQ(ExtractHtmlText(noClose).body.size(), noClose.size() - 2);  // "<a" opens a tag
  ExtractHtmlText(quotes);
  // Quadratic behaviour would take minutes here; linear takes milliseconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(HtmlText, FindsDeclaredCharsetAndMarkup) {
  // Charset names come back lowercased, whatever the page's spelling.
  EXPECT_EQ(FindDeclaredCharset("<html><META charset=\"ISO-8859-1\">"), "iso-8859-1");
  EXPECT_EQ(FindDeclaredCharset("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                                "charset=windows-1252\">"),
            "windows-1252");
  EXPECT_EQ(FindDeclaredCharset("<?xml version=\"1.0\" encoding='KOI8-R'?><html>"), "koi8-r");
  EXPECT_EQ(FindDeclaredCharset("<p>no declaration</p>"), "");
  EXPECT_TRUE(BeginsWithMarkup("\xEF\xBB\xBF  \n<!DOCTYPE html>"));
  EXPECT_TRUE(BeginsWithMarkup("<html>"));
  EXPECT_FALSE(BeginsWithMarkup("Plain text from Word"));
  EXPECT_FALSE(BeginsWithMarkup("< 3 is small"));
}

// Valid UTF-8 passes through and other bytes are read as Windows-1252. A capped read drops a
// character cut off at its end, while an uncapped file keeps its last byte as a letter.
TEST(TextDecode, ReadsUtf8AndFallsBackToWindows1252) {
  EXPECT_EQ(DecodeUnknownText("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(DecodeUnknownText("caf\xE9 \x93q\x94"), "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D");
  EXPECT_EQ(DecodeUnknownText("cut \xE2\x82", /*wasCut=*/true), "cut ");  // capped mid-character
  EXPECT_EQ(DecodeUnknownText("caf\xE9"),
            "caf\xC3\xA9");  // a whole Latin-1 file keeps its last letter
  EXPECT_EQ(DecodeUnknownText("\x81\xE9"), "\xC2\x81\xC3\xA9");  // undefined 1252 byte: C1 control
  EXPECT_EQ(DecodeDeclaredText("\xE9t\xE9", "ISO-8859-1"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(DecodeDeclaredText("\xC1\xC2", "koi8-r"), "\xD0\xB0\xD0\xB1");  // through iconv
  // Bytes that do not fit the declaration are read as undeclared text.
  EXPECT_EQ(DecodeDeclaredText("caf\xFF", "euc-jp"), "caf\xC3\xBF");
  EXPECT_EQ(DecodeDeclaredText("caf\xE9 ", "no-such-charset"), "caf\xC3\xA9 ");
}

// Only a byte-order mark selects UTF-16, and the mark sets the byte order; without one the result
// is empty.
TEST(TextDecode, ReadsUtf16FilesByTheirByteOrderMark) {
  EXPECT_EQ(DecodeUtf16Text(std::string("\xFF\xFEh\0i\0", 6)), "hi");
  EXPECT_EQ(DecodeUtf16Text(std::string("\xFE\xFF\0h\0i", 6)), "hi");
  EXPECT_EQ(DecodeUtf16Text("plain"), "");
  // A capped read cut a surrogate pair: the orphaned high half is dropped,
  // while a lone one inside the text is marked.
  EXPECT_EQ(DecodeUtf16Text(std::string("\xFF\xFEh\0=\xD8", 6)), "h");
  EXPECT_EQ(DecodeUtf16Text(std::string("\xFE\xFF\0h\xD8=", 6)), "h");
  EXPECT_EQ(DecodeUtf16Text(std::string("\xFF\xFE=\xD8h\0", 6)), "\xEF\xBF\xBDh");
}

// Bytes holding NULs are expected to be refused. 50 'a', a blank and 50 'b' capped at 60 keep
// exactly 60 bytes and set wasCut. kSniff recognises HTML and takes its title, while kPlainText
// keeps markup as literal text.
TEST(DocumentReader, RefusesBinaryAndCapsText) {
  EXPECT_FALSE(
      ExtractDocument(std::string("MZ\0\0\x90\x01", 6), DocumentFormat::kPlainText, 100, false)
          .ok());
  Result<ExtractedDocument> capped = ExtractDocument(
      std::string(50, 'a') + " " + std::string(50, 'b'), DocumentFormat::kPlainText, 60, false);
  ASSERT_TRUE(capped.ok());
  EXPECT_EQ(capped->text.size(), 60u);
  EXPECT_TRUE(capped->wasCut);
  Result<ExtractedDocument> html =
      ExtractDocument("<html><title>T</title>x</html>", DocumentFormat::kSniff, 100, false);
  ASSERT_TRUE(html.ok());
  EXPECT_TRUE(html->isHtml);
  EXPECT_EQ(html->title, "T");
  Result<ExtractedDocument> plain =
      ExtractDocument("<b>kept</b>", DocumentFormat::kPlainText, 100, false);
  EXPECT_EQ(plain->text, "<b>kept</b>");
}

}  // namespace
}  // namespace quillory::engine
