// The format readers, on committed fixtures and on documents built here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "servers/compound_file.h"
#include "servers/document_format.h"
#include "servers/document_text.h"
#include "servers/ooxml_readers.h"
#include "servers/ppt_reader.h"
#include "servers/rtf_reader.h"
#include "servers/rtf_writer.h"
#include "servers/servers_test_support.h"
#include "servers/text_encoding.h"

namespace quillory {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// ---- RTF -----------------------------------------------------------------

struct RtfCase {
  // An RTF input paired with the UTF-8 text ReadRtfText must return. The name labels the case in
  // failure output.
  const char* name;
  std::string input;
  std::string expected;
};

// Each case drives one parser path. Where a hex escape is followed by a letter that is also a hex
// digit, the literal is split into adjacent strings so the escape ends where intended.
TEST(RtfReader, ReadsTextThroughControlWordsGroupsAndEncodings) {
  const RtfCase cases[] = {
      {"paragraphs", "{\\rtf1\\ansi Hello\\par World}", "Hello\nWorld"},
      {"delimiting space and line ends", "{\\rtf1\\ansi \\b bold\\b0\r\n text}", "bold text"},
      {"escaped specials", "{\\rtf1 \\{a\\} \\\\ b}", "{a} \\ b"},
      {"unicode with fallback", "{\\rtf1\\ansi\\uc1 caf\\u233?}", "caf\xC3\xA9"},
      {"fallback given as a hex escape", "{\\rtf1\\ansi gr\\u246\\'f6\\u223\\'dfe}",
       "gr\xC3\xB6\xC3\x9F"
       "e"},
      {"two fallback characters", "{\\rtf1\\uc2\\u8364\\'80\\'80x}",
       "\xE2\x82\xAC"
       "x"},
      {"\\uc resets in a group", "{\\rtf1{\\uc0\\u955}\\u955?}", "\xCE\xBB\xCE\xBB"},
      {"negative \\u and surrogate pairs", "{\\rtf1\\u-10179?\\u-8704?}", "\xF0\x9F\x98\x80"},
      {"windows-1252 hex", "{\\rtf1\\ansi \\'93q\\'94 \\'80}",
       "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x82\xAC"},
      {"document code page", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}",
       "\xD0\x9F\xD1\x80\xD0\xB8"},
      {"font charset, then back to the default font",
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}"
       "{\\f1 \\'cf}\\'e9}",
       "\xD0\x9F\xC3\xA9"},
      {"double-byte code page", "{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0}", "\xE3\x81\x82"},
      {"skipped destinations",
       "{\\rtf1{\\fonttbl{\\f0 Times;}}{\\colortbl;\\red0\\green0\\blue0;}"
       "{\\stylesheet{\\s0 Normal;}}{\\info{\\title secret}{\\author someone}}"
       "{\\*\\generator gen;}{\\header head}{\\pict\\pngblip 89504e47}"
       "{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}} body}",
       "link body"},
      {"binary data is skipped even when it looks like text", "{\\rtf1 a\\bin3 }{}b}", "ab"},
      {"tabs, cells and rows", "{\\rtf1 a\\tab b\\cell c\\cell\\row d}", "a\tb\tc\t\nd"},
      {"special characters", "{\\rtf1 \\emdash\\~\\lquote x\\rquote}",
       "\xE2\x80\x94\xC2\xA0\xE2\x80\x98x\xE2\x80\x99"},
      {"a cut file keeps what was read", "{\\rtf1 text {\\b bold", "text bold"},
      {"text after the document group is ignored", "{\\rtf1 in} out", "in"},
  };
  for (const RtfCase& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::string> text = ReadRtfText(c.input);
    ASSERT_TRUE(text.ok()) << text.status().message();
    EXPECT_EQ(*text, c.expected);
  }
}

TEST(RtfReader, RefusesOtherDataAndSurvivesHostileNesting) {
  EXPECT_FALSE(ReadRtfText("plain text").ok());
  EXPECT_FALSE(ReadRtfText("").ok());
  // Far deeper than any real document: the deep part is dropped, the rest kept.
  std::string deep =
      "{\\rtf1 start" + std::string(200000, '{') + "lost" + std::string(200000, '}') + " end}";
  // Only kMaxDepth group states are kept and the deeper opens are counted. The word inside is
  // skipped, and each close pays off that count before popping, so start and end survive.
  Result<std::string> text = ReadRtfText(deep);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "start end");
  // Huge parameters and a \bin longer than the file.
  EXPECT_EQ(ReadRtfText("{\\rtf1 a\\u99999999999999?b\\bin99999999999 cd}").value(), "ab");
}

TEST(RtfWriter, MarksBytesThatAreNotUtf8) {
  EXPECT_EQ(EscapeRtfText("a\xE0\x80\xAF"), "a\\u-3?\\u-3?\\u-3?");          // overlong '/'
  EXPECT_EQ(EscapeRtfText("\xED\xA0\x80"), "\\u-3?\\u-3?\\u-3?");            // surrogate
  EXPECT_EQ(EscapeRtfText("\xF4\x90\x80\x80"), "\\u-3?\\u-3?\\u-3?\\u-3?");  // past U+10FFFF
}

// The written outline must start with the RTF header, escape specials and stay within 7-bit ASCII.
// It must read back with each title, body item and note on its own line and an empty line after
// each slide.
TEST(RtfWriter, WritesAnOutlineThatReadsBack) {
  std::vector<SlideText> slides(2);
  slides[0].title = "Caf\xC3\xA9 {plans} \\ 2024";
  slides[0].body = {"tab\there", "line\nbreak", "emoji \xF0\x9F\x98\x80"};
  slides[0].notes = {"note one"};
  slides[1].title = "Second";
  // The adjacent literals keep \x01 from absorbing the c that follows. The control character is
  // absent from the text read back.
  slides[1].body = {
      "control\x01"
      "char"};
  std::string rtf = WriteRtfDocument(slides);
  // rfind from position 0 can only match at the start, so this is a starts-with test.
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi", 0), 0u);
  EXPECT_THAT(rtf, HasSubstr("Caf\\u233?"));
  EXPECT_THAT(rtf, HasSubstr("\\{plans\\} \\\\ 2024"));
  EXPECT_THAT(rtf, HasSubstr("\\u-10179?\\u-8704?"));
  for (unsigned char c : rtf) EXPECT_LT(c, 0x80) << "RTF is 7-bit text";
  Result<std::string> back = ReadRtfText(rtf);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back,
            "Caf\xC3\xA9 {plans} \\ 2024\ntab\there\nline\nbreak\nemoji \xF0\x9F\x98\x80\n"
            "note one\n\nSecond\ncontrolchar\n");
}

// ---- Text helpers ----------------------------------------------------------

TEST(TextEncoding, ConvertsCodePagesAndLineEnds) {
  // A double-byte lead byte with nothing after it, and a cut UTF-8 sequence, each become one
  // replacement sequence.
  EXPECT_EQ(CodePageToUtf8("caf\xE9 \x80", 1252), "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(CodePageToUtf8("\x81", 1252), "\xEF\xBF\xBD");  // undefined in 1252
  EXPECT_EQ(CodePageToUtf8("\x80", 28591), "\xC2\x80");     // Latin-1
  EXPECT_EQ(CodePageToUtf8("\xE0\xE1", 1251), "\xD0\xB0\xD0\xB1");
  EXPECT_EQ(CodePageToUtf8("\x82\xA0x\x82", 932), "\xE3\x81\x82x\xEF\xBF\xBD");  // cut short
  EXPECT_EQ(CodePageToUtf8("ok \xC3", 65001), "ok \xEF\xBF\xBD");
  EXPECT_EQ(CodePageToUtf8("\xE9", 12345), "\xC3\xA9");  // unknown: read as 1252
  // Lone LF and lone CR both become CRLF, while an existing CRLF stays one pair.
  EXPECT_EQ(ToCrLf("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd");
}

// Trailing empty cells are dropped and an empty row is a bare CRLF. A cell containing a tab, quote
// or line feed is quoted, with its quotes doubled.
TEST(SheetText, FormatsTabSeparatedRowsLikeExcel) {
  SheetText sheet;
  sheet.rows = {{"a", "", "b", "", ""}, {}, {"tab\tin", "quote\"in", "line\nin"}};
  EXPECT_EQ(FormatSheetAsTabText(sheet),
            "a\t\tb\r\n\r\n\"tab\tin\"\t\"quote\"\"in\"\t\"line\nin\"\r\n");
}

TEST(DocumentFormat, TellsFormatsByContent) {
  EXPECT_EQ(DetectDocumentFormat(ReadFixture("sample.docx")), DocumentFormat::kZip);
  EXPECT_EQ(DetectDocumentFormat(ReadFixture("sample.doc")), DocumentFormat::kCompound);
  EXPECT_EQ(DetectDocumentFormat(ReadFixture("sample.rtf")), DocumentFormat::kRtf);
  EXPECT_EQ(DetectDocumentFormat(ReadFixture("sample.wpd")), DocumentFormat::kWordPerfect);
  EXPECT_EQ(DetectDocumentFormat(ReadFixture("sample.pdf")), DocumentFormat::kPdf);
  EXPECT_EQ(DetectDocumentFormat("just words\n"), DocumentFormat::kText);
  // The length arguments keep embedded NUL bytes, where a C-string constructor would stop. The
  // \x7F literal is split so the escape does not take in the E after it.
  EXPECT_EQ(DetectDocumentFormat(std::string("\xFF\xFEh\0i\0", 6)), DocumentFormat::kUtf16Text);
  EXPECT_EQ(DetectDocumentFormat(std::string("\x7F"
                                             "ELF\0\0",
                                             6)),
            DocumentFormat::kUnknown);
}

// ---- Word ------------------------------------------------------------------

TEST(DocxReader, ReadsTheFixture) {
  Result<std::string> text = ReadDocxText(ReadFixture("sample.docx"));
  ASSERT_TRUE(text.ok()) << text.status().message();
  EXPECT_THAT(*text, HasSubstr("Report on zebracorn\nThe quokkaflux appeared"));
  EXPECT_THAT(*text, HasSubstr("br\xC3\xBBl\xC3\xA9"
                               "equark"));
  EXPECT_THAT(*text, HasSubstr("tablewombat\t42"));
}

TEST(DocxReader, KeepsTheVisibleTextOnly) {
  const std::string body =
      "<w:p><w:r><w:t>Visible</w:t></w:r><w:r><w:tab/><w:t xml:space=\"preserve\"> kept </w:t>"
      "</w:r><w:del><w:r><w:delText>deleted</w:delText></w:r></w:del>"
      "<w:ins><w:r><w:t>inserted</w:t></w:r></w:ins></w:p>"
      "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE code"
      "</w:instrText></w:r><w:r><w:t>result</w:t><w:br/><w:t>next</w:t></w:r></w:p>"
      "<w:p><w:r><mc:AlternateContent><mc:Choice><w:drawing><w:txbxContent><w:p><w:r>"
      "<w:t>boxed</w:t></w:r></w:p></w:txbxContent></w:drawing></mc:Choice><mc:Fallback>"
      "<w:pict><w:txbxContent><w:p><w:r><w:t>boxed</w:t></w:r></w:p></w:txbxContent></w:pict>"
      "</mc:Fallback></mc:AlternateContent><w:t>anchor</w:t></w:r></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>c1</w:t></w:r></w:p><w:p><w:r><w:t>more</w:t></w:r>"
      "</w:p></w:tc><w:tc><w:p><w:r><w:t>c2</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
      "<w:sdt><w:sdtContent><w:p><w:r><w:t>control</w:t></w:r></w:p></w:sdtContent></w:sdt>"
      "<w:sectPr/>";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const std::string notes =
      "<w:footnotes xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:footnote w:type=\"separator\" w:id=\"0\"><w:p><w:r><w:t>sep</w:t></w:r></w:p>"
      "</w:footnote><w:footnote w:id=\"1\"><w:p><w:r><w:t>footnote text</w:t></w:r></w:p>"
      "</w:footnote></w:footnotes>";
  std::string docx = MakeDocx(
      body, {{"word/footnotes.xml", notes}},
      "<Relationship Id=\"rId9\" Type=\"" + rel + "/footnotes\" Target=\"footnotes.xml\"/>");
  Result<std::string> text = ReadDocxText(docx);
  ASSERT_TRUE(text.ok()) << text.status().message();
  // Traced from the body: deleted runs and field instructions go, while inserted runs and the
  // field result stay, and a break starts a line. The text box given in both choice and fallback
  // appears once, after its paragraph. Cell paragraphs join with a space and cells with a tab.
  // Only the footnote that is not a separator follows the body.
  EXPECT_EQ(*text,
            "Visible\t kept inserted\nresult\nnext\nanchor\nboxed\nc1 more\tc2\ncontrol\n"
            "footnote text");
}

// Each failure must carry its own reason. A cut ZIP and bytes that are no ZIP both count as a
// damaged package, while a valid package can still lack the main part or hold unparsable XML.
TEST(DocxReader, RefusesDamagedPackagesAndOtherKinds) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"truncated", ReadFixture("truncated.docx"), "damaged ZIP package"},
      {"a workbook", ReadFixture("sample.xlsx"), "not a Word document"},
      {"no main part", MakeZip({{"a.txt", "x"}}), "no main document part"},
      {"broken XML", MakeDocx("<w:p><w:r><w:t>open"), "not well-formed"},
      {"not a zip", "plain words", "damaged ZIP package"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::string> text = ReadDocxText(c.bytes);
    ASSERT_FALSE(text.ok());
    EXPECT_THAT(text.status().message(), HasSubstr(c.reason));
  }
}

TEST(DocxReader, StopsZipBombsAtTheInflationCap) {
  // 3 GB of zeros in 3 MB; the default cap per part is 64 MB.
  std::string bomb = MakeZipBomb(3ull << 30);
  // The input stays under 4 MiB, so the refusal comes from output size, not input size.
  ASSERT_LT(bomb.size(), 4u << 20);
  Result<std::string> text = ReadDocxText(bomb);
  ASSERT_FALSE(text.ok());
  EXPECT_THAT(text.status().message(), HasSubstr("size limit"));

  // A bomb whose headers claim a small size is stopped by what really comes out.
  ZipLimits limits;
  // 4 MiB allowed per part, against 200 MiB of actual output.
  limits.maxEntryBytes = 4u << 20;
  Result<std::string> lying = ReadDocxText(MakeZipBomb(200u << 20, 1000), limits);
  ASSERT_FALSE(lying.ok());
  EXPECT_THAT(lying.status().message(), HasSubstr("size limit"));

  // The total over all parts is capped too, and so is the number of entries.
  limits = ZipLimits{};
  // A 1000-byte total and, below, a three-entry cap are both expected to make the fixture fail.
  limits.maxTotalBytes = 1000;
  EXPECT_FALSE(ReadDocxText(ReadFixture("sample.docx"), limits).ok());
  limits = ZipLimits{};
  limits.maxEntries = 3;
  Result<std::string> many = ReadDocxText(ReadFixture("sample.docx"), limits);
  ASSERT_FALSE(many.ok());
  EXPECT_THAT(many.status().message(), HasSubstr("too many entries"));
}

// ---- Excel -----------------------------------------------------------------

TEST(XlsxReader, ReadsWorksheetsInWorkbookOrderWithoutChartSheets) {
  // The chart sheet is left out, leaving two worksheets in workbook order.
  auto sheets = ReadXlsxSheets(ReadFixture("chartsheet.xlsx"));
  ASSERT_TRUE(sheets.ok()) << sheets.status().message();
  ASSERT_EQ(sheets->size(), 2u);
  EXPECT_EQ((*sheets)[0].name, "First");
  EXPECT_EQ(FormatSheetAsTabText((*sheets)[0]),
            "okapiquill\t\t3.25\r\nrich runs join\r\n\tTRUE\r\n"
            "\"Gr\xC3\xBC\xC3\x9F"
            "e & \"\"quotes\"\"\"\r\n");
  EXPECT_EQ((*sheets)[1].name, "Second");
  EXPECT_EQ(FormatSheetAsTabText((*sheets)[1]), "lemurtoast\tLEMURTOAST\r\n");

  auto libreOffice = ReadXlsxSheets(ReadFixture("sample.xlsx"));
  ASSERT_TRUE(libreOffice.ok());
  ASSERT_EQ(libreOffice->size(), 2u);
  EXPECT_EQ(FormatSheetAsTabText((*libreOffice)[0]), "Name\tCount\r\nibexcalibur\t42\r\n");
  EXPECT_EQ(FormatSheetAsTabText((*libreOffice)[1]), "tapirmonsoon\tZ\xC3\xBCrich\t7.5\r\n");
}

// A minimal one-sheet package: the root relationship names xl/workbook.xml, whose sheet S resolves
// through rId1 to xl/sheet.xml. Targets are relative to xl/, and the shared-string table holds one
// string, "only", at index 0.
std::string MakeXlsx(const std::string& sheetData) {
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const std::string pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
  const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  return MakeZip({
      {"_rels/.rels", "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"r\" Type=\"" + rel +
                          "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel +
                              "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
                              "</sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
           "/worksheet\" Target=\"sheet.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel +
           "/sharedStrings\" Target=\"strings.xml\"/></Relationships>"},
      {"xl/strings.xml", "<sst xmlns=\"" + ns + "\"><si><t>only</t></si></sst>"},
      {"xl/sheet.xml",
       "<worksheet xmlns=\"" + ns + "\"><sheetData>" + sheetData + "</sheetData></worksheet>"},
  });
}

// Traced: B2 is string 0, D2 asks for string 7 and is empty, E2 prints as 0.3, and F2's
// non-numeric index is empty and, being last, trimmed. Row 3 is a blank line. The bogus reference
// lands in A4 as 1000, and the unreferenced error cell follows in B4.
TEST(XlsxReader, PlacesCellsByReferenceAndSurvivesBadValues) {
  auto sheets = ReadXlsxSheets(
      MakeXlsx("<row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c><c r=\"D2\" t=\"s\"><v>7</v></c>"
               "<c r=\"E2\"><v>0.30000000000000004</v></c><c r=\"F2\" t=\"s\"><v>x</v></c></row>"
               "<row r=\"4\"><c r=\"bogus\"><v>1e3</v></c><c t=\"e\"><v>#DIV/0!</v></c></row>"));
  ASSERT_TRUE(sheets.ok()) << sheets.status().message();
  ASSERT_EQ(sheets->size(), 1u);
  // The grid starts at the used range (row 2, column A); an unknown shared
  // string is an empty cell; a bad reference falls back to the next position.
  EXPECT_EQ(FormatSheetAsTabText((*sheets)[0]), "\tonly\t\t\t0.3\r\n\r\n1000\t#DIV/0!\r\n");
}

TEST(XlsxReader, RefusesAGridPastTheLimits) {
  // Two cells at opposite corners would make a grid of 16384 x 1048576.
  std::string far = MakeXlsx(
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
      "<row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row>");
  // With total output capped at 1 MiB, this sheet is expected to be refused with a size error.
  ZipLimits limits;
  limits.maxTotalBytes = 1u << 20;
  auto sheets = ReadXlsxSheets(far, limits);
  ASSERT_FALSE(sheets.ok());
  EXPECT_THAT(sheets.status().message(), HasSubstr("too large"));
}

// ---- PowerPoint ------------------------------------------------------------

void ExpectFixtureSlides(const std::vector<SlideText>& slides,
                         const std::vector<std::string>& words) {
  // Each slide uses three consecutive words: title, first body point and note. The second point is
  // the same on every slide and checks escaping and non-ASCII text.
  ASSERT_EQ(slides.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(slides[i].title, "Slide " + std::to_string(i + 1) + ": " + words[3 * i]);
    EXPECT_THAT(slides[i].body, ElementsAre("First point about " + words[3 * i + 1],
                                            "Second point, na\xC3\xAFve and {braced} \\ back"));
    EXPECT_THAT(slides[i].notes, ElementsAre("Speaker says " + words[3 * i + 2]));
  }
}

TEST(PptxReader, ReadsSlidesInOrderWithNotes) {
  auto slides = ReadPptxSlides(ReadFixture("sample.pptx"));
  ASSERT_TRUE(slides.ok()) << slides.status().message();
  ExpectFixtureSlides(*slides,
                      {"heronvelvet", "caracalnimbus", "dingoember", "ferretsaga", "bisonglyph",
                       "vicunarelic", "quetzalforge", "mantagrove", "civetbanner"});
  EXPECT_FALSE(ReadPptxSlides(ReadFixture("sample.docx")).ok());
}

// A Word compound file is rejected as another kind. The encrypted package, itself a compound file,
// is reported as password-protected.
TEST(PptReader, ReadsSlidesInOrderWithNotes) {
  auto slides = ReadPptSlides(ReadFixture("sample.ppt"));
  ASSERT_TRUE(slides.ok()) << slides.status().message();
  ExpectFixtureSlides(
      *slides, {"kestrelmoon", "axolotlprism", "gibbonquartz", "puffinledger", "ocelotharbor",
                "lynxmeadow", "walrusfable", "condorpixel", "jackalvapor"});
  auto wrong = ReadPptSlides(ReadFixture("sample.doc"));
  ASSERT_FALSE(wrong.ok());
  EXPECT_THAT(wrong.status().message(), HasSubstr("not a PowerPoint presentation"));
  auto locked = ReadPptSlides(ReadFixture("password.docx"));
  ASSERT_FALSE(locked.ok());
  EXPECT_THAT(locked.status().message(), HasSubstr("password-protected"));
}

// ---- Compound files --------------------------------------------------------

TEST(CompoundFile, ListsAndReadsStreams) {
  // Two root streams cover both read paths, the mini stream and ordinary sectors. Name lookup
  // ignores case.
  std::string bytes = ReadFixture("password.docx");
  auto file = CCompoundFile::Open(bytes);
  ASSERT_TRUE(file.ok()) << file.status().message();
  EXPECT_THAT(file->RootEntryNames(),
              ::testing::UnorderedElementsAre("EncryptionInfo", "EncryptedPackage"));
  EXPECT_TRUE(file->HasStream("encryptedpackage"));
  auto info = file->ReadStream("EncryptionInfo");  // in the mini stream
  ASSERT_TRUE(info.ok());
  // The length argument keeps the NUL bytes in the four expected leading bytes.
  EXPECT_EQ(info->substr(0, 4), std::string("\x04\x00\x02\x00", 4));
  auto package = file->ReadStream("EncryptedPackage");  // in ordinary sectors
  ASSERT_TRUE(package.ok());
  EXPECT_GT(package->size(), 4096u);
  EXPECT_FALSE(file->ReadStream("WordDocument").ok());
}

TEST(CompoundFile, RefusesLoopingChains) {
  // FAT entry n is the four little-endian bytes at 512 + 4n. Writing 1, 0, 0, 0 at 516 sets entry
  // 1 to 1, and Open must refuse the chain rather than loop.
  std::string bytes = ReadFixture("password.docx");
  // The FAT is sector 0 (file offset 512); make the directory's chain (sector
  // 1) point at itself.
  bytes[512 + 4] = 1;
  bytes[512 + 5] = bytes[512 + 6] = bytes[512 + 7] = 0;
  auto file = CCompoundFile::Open(bytes);
  ASSERT_FALSE(file.ok());
  EXPECT_THAT(file.status().message(), HasSubstr("broken sector chain"));
}

// Damaged copies of every binary fixture: each reader must answer, with text
// or an error, and never read outside the data (the sanitizer build checks).
TEST(Readers, SurviveDamagedDocuments) {
  // A fixed-seed linear congruential generator: uint32_t arithmetic wraps modulo 2^32 and the
  // shift drops the low bits. Every run damages the files identically, so failures reproduce.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245 + 12345;
    return seed >> 8;
  };
  // Every reader sees every fixture, so each must also cope with other formats' bytes.
  for (const char* name : {"sample.ppt", "sample.doc", "sample.xls", "password.docx", "sample.docx",
                           "sample.xlsx", "sample.pptx", "sample.rtf"}) {
    SCOPED_TRACE(name);
    const std::string original = ReadFixture(name);
    for (int round = 0; round < 60; ++round) {
      std::string bytes = original;
      // Every third round truncates to a random length below the size, possibly zero. The others
      // overwrite 1 + round % 7 random bytes, from 1 to 7.
      if (round % 3 == 0) {
        bytes.resize(next() % bytes.size());
      } else {
        for (int flips = 0; flips < 1 + round % 7; ++flips) {
          bytes[next() % bytes.size()] = static_cast<char>(next());
        }
      }
      (void)ReadPptSlides(bytes);
      (void)ReadDocxText(bytes);
      (void)ReadXlsxSheets(bytes);
      (void)ReadPptxSlides(bytes);
      (void)ReadRtfText(bytes);
      // Any file that still opens has each root stream read in full, exercising sector chains on
      // damaged data.
      if (auto file = CCompoundFile::Open(bytes); file.ok()) {
        for (const std::string& stream : file->RootEntryNames()) (void)file->ReadStream(stream);
      }
    }
  }
}

}  // namespace
}  // namespace quillory
