// The converters against the stand-in servers the product registers, on the
// committed fixtures: the documents' own words must come out in the text.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "convert/converter_test_support.h"
#include "convert/excel_converter.h"
#include "convert/powerpoint_converter.h"
#include "convert/word_converter.h"
#include "platform/file_system.h"
#include "servers/stand_in_servers.h"

namespace quillory {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The converters log through the fake environment (scratch DataRoot, no real
// pauses); the servers run their helper programs for real.
class RealServersTest : public ConverterTest {
 protected:
  RealServersTest() { RegisterStandInServers(registry, DefaultEnv()); }

  // Fixture paths start at QUILLORY_SOURCE_DIR, or at the current folder when it is unset;
  // Fixture("sample.doc") then gives ./tests/data/convert/sample.doc.
  static std::string Fixture(const std::string& name) {
    const char* source = std::getenv("QUILLORY_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/data/convert/" + name;
  }
};

TEST_F(RealServersTest, WordConvertsEveryKindAndLogsWhatItCannotOpen) {
  const struct {
    const char* fixture;
    std::vector<const char*> words;
  } kDocuments[] = {
      {"sample.docx", {"zebracorn", "quokkaflux", "brûléequark", "tablewombat"}},
      {"sample.doc", {"marmosetrix", "glimmerdune", "cellotapir"}},
      {"short.doc", {"snailbeacon", "mothlantern"}},
      {"sample.rtf", {"pangolumen", "vexillotron", "größenkauz"}},
      {"sample.wpd", {"wombatrillo", "fjordquince"}},
      {"sample.pdf", {"lanternwhelk", "ospreyglint"}},
  };
  CWordConverter converter(env, registry);
  // A limit above the six documents keeps the counter from reaching it, so the count at the end
  // equals the number converted.
  converter.SetConversionsPerInstance(40);
  for (const auto& d : kDocuments) {
    SCOPED_TRACE(d.fixture);
    const std::string target = Temp(std::string(d.fixture) + ".html");
    EXPECT_EQ(converter.SaveDocumentAsText(Fixture(d.fixture), target), 1);
    const std::string text = ReadText(target);
    for (const char* word : d.words) EXPECT_THAT(text, HasSubstr(word));
  }
  EXPECT_EQ(converter.CurrentConversion(), 6);  // one instance served them all
  EXPECT_THAT(LogLines(), IsEmpty());

  // A failed open returns 0 and quits Word. password.docx takes the count from 6 to 7 and then to
  // 0; truncated.docx starts a new instance, which is quit again.
  for (const char* unreadable : {"password.docx", "truncated.docx"}) {
    EXPECT_EQ(converter.SaveDocumentAsText(Fixture(unreadable), Temp("unreadable.html")), 0);
    EXPECT_FALSE(FileExists(Temp("unreadable.html")));
  }
  EXPECT_EQ(converter.CurrentConversion(), 0);
  EXPECT_THAT(
      LogLines(),
      ElementsAre("Failed to open doc in SaveDocumentAsText: " + Fixture("password.docx"),
                  "Failed to open doc in SaveDocumentAsText: " + Fixture("truncated.docx")));
}

// The indexing pass asks the legacy converter first; the stand-in Excel is
// version 16.0, so the current converter does the work.
TEST_F(RealServersTest, ExcelJoinsTheSheetsInOrder) {
  const struct {
    const char* fixture;
    const char* first;
    const char* second;
  } kWorkbooks[] = {
      {"sample.xls", "narwhalpine", "yakbarometer"},
      {"sample.xlsx", "ibexcalibur", "tapirmonsoon"},
      {"chartsheet.xlsx", "okapiquill", "lemurtoast"},
  };
  for (const auto& w : kWorkbooks) {
    SCOPED_TRACE(w.fixture);
    const std::string target = Temp(std::string(w.fixture) + ".html");
    // The legacy converter answers 2 for these workbooks and writes no target file; only then is
    // the current converter asked.
    EXPECT_EQ(CLegacyExcelConverter(env, registry).SaveWorkbookAsText(Fixture(w.fixture), target),
              2);
    EXPECT_FALSE(FileExists(target));
    EXPECT_EQ(CExcelConverter(env, registry).SaveWorkbookAsText(Fixture(w.fixture), target), 1);
    const std::string text = ReadText(target);
    const size_t first = text.find(w.first);
    const size_t second = text.find(w.second);
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    // Sheet order survives the join, and a CR LF follows somewhere after the first word, as the
    // join puts one before each following sheet.
    EXPECT_LT(first, second);
    EXPECT_NE(text.find("\r\n", first), std::string::npos);
    EXPECT_THAT(text, Not(HasSubstr("chartonlyword")));
    EXPECT_TRUE(FileExists(target + ".2"));  // the current generation keeps it
  }
  // A Word document given to Excel fails to open, giving result 0 and the one log line checked
  // below.
  EXPECT_EQ(CExcelConverter(env, registry)
                .SaveWorkbookAsText(Fixture("truncated.docx"), Temp("bad.xlsx.html")),
            0);
  EXPECT_THAT(LogLines(),
              ElementsAre("Failed to open Excel document: " + Fixture("truncated.docx")));
}

// A presentation goes through RTF and back through Word, as the indexing pass
// does it.
TEST_F(RealServersTest, PowerPointOutlineReachesTheTextThroughWord) {
  const struct {
    const char* fixture;
    std::vector<const char*> words;  // in slide order
  } kPresentations[] = {
      {"sample.pptx", {"heronvelvet", "ferretsaga", "quetzalforge"}},
      {"sample.ppt", {"kestrelmoon", "puffinledger", "walrusfable"}},
  };
  // One Word converter takes both RTF files, using the conversions-per-instance limit from the
  // installed settings.
  CWordConverter word(env, registry);
  for (const auto& p : kPresentations) {
    SCOPED_TRACE(p.fixture);
    const std::string rtf = Temp(std::string(p.fixture) + ".rtf");
    // Each presentation gets its own PowerPoint converter, which quits its instance before
    // returning.
    EXPECT_EQ(CPowerPointConverter(env, registry).SavePresentationAsRtf(Fixture(p.fixture), rtf),
              1);
    // The first five bytes must be the RTF header before Word is asked to read the file.
    EXPECT_EQ(ReadText(rtf).substr(0, 5), "{\\rtf");
    EXPECT_EQ(word.SaveDocumentAsText(rtf, rtf + ".html"), 1);
    const std::string text = ReadText(rtf + ".html");
    // The words must appear in slide order: each is found at or after the position of the one
    // before, starting from 0.
    size_t previous = 0;
    for (const char* w : p.words) {
      const size_t at = text.find(w);
      ASSERT_NE(at, std::string::npos) << w << " in " << text;
      EXPECT_GE(at, previous) << w;
      previous = at;
    }
    // Slide text with braces and a backslash, which RTF has to escape, must come back out through
    // Word unchanged.
    EXPECT_THAT(text, HasSubstr("{braced} \\ back"));
  }
  // A file PowerPoint cannot open gives 0 with no message box, no log line and no RTF file.
  EXPECT_EQ(CPowerPointConverter(env, registry)
                .SavePresentationAsRtf(Fixture("truncated.docx"), Temp("bad.rtf")),
            0);
  EXPECT_FALSE(FileExists(Temp("bad.rtf")));
  EXPECT_THAT(env.messages, IsEmpty());
  EXPECT_THAT(LogLines(), IsEmpty());
}

}  // namespace
}  // namespace quillory
