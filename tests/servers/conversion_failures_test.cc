// A run of conversions through the real converters and the stand-in servers
// in which some documents cannot be read: a damaged package, a ZIP bomb, a
// missing helper program, a helper that hangs. Each failure is one line in
// ql.log and a 0; the documents around it still convert.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/converter_test_support.h"
#include "convert/excel_converter.h"
#include "convert/powerpoint_converter.h"
#include "convert/word_converter.h"
#include "platform/file_system.h"
#include "servers/servers_test_support.h"
#include "servers/stand_in_servers.h"

namespace quillory {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class ConversionFailuresTest : public ConverterTest {
 protected:
  ConversionFailuresTest() {
    namespace fs = std::filesystem;
    const std::string hang = scratch.Write("bin/hang", "#!/bin/sh\nexec sleep 30\n");
    fs::permissions(hang, fs::perms::owner_all);
    StandInServerOptions options;
    options.helperTimeoutMs = 300;  // the product waits 60 s
    options.programs["antiword"] = hang;
    options.programs["catdoc"] = hang;
    options.programs["wpd2text"] = scratch.Path() + "/bin/no-such-wpd2text";
    options.programs["xls2csv"] = scratch.Path() + "/bin/no-such-xls2csv";
    RegisterStandInServers(registry, DefaultEnv(), options);
    m_strBomb = scratch.Write("bomb.docx", MakeZipBomb(1ull << 30));
  }

  std::string m_strBomb;
};

TEST_F(ConversionFailuresTest, WordLogsEachUnreadableDocumentAndGoesOn) {
  const struct {
    std::string source;
    int expected;
    const char* word;  // in the text when converted
  } kRun[] = {
      {FixturePath("sample.docx"), 1, "zebracorn"},  {m_strBomb, 0, nullptr},
      {FixturePath("sample.rtf"), 1, "pangolumen"},  {FixturePath("truncated.docx"), 0, nullptr},
      {FixturePath("sample.wpd"), 0, nullptr},  // wpd2text missing
      {FixturePath("sample.doc"), 0, nullptr},  // antiword and catdoc hang
      {FixturePath("sample.docx"), 1, "quokkaflux"},
  };
  CWordConverter converter(env, registry);
  converter.SetConversionsPerInstance(40);
  std::vector<std::string> expectedLog;
  for (size_t i = 0; i < std::size(kRun); ++i) {
    SCOPED_TRACE(kRun[i].source);
    const std::string target = Temp(std::to_string(i) + ".html");
    EXPECT_EQ(converter.SaveDocumentAsText(kRun[i].source, target), kRun[i].expected);
    if (kRun[i].word != nullptr) {
      EXPECT_THAT(ReadText(target), HasSubstr(kRun[i].word));
    } else {
      EXPECT_FALSE(FileExists(target));
      expectedLog.push_back("Failed to open doc in SaveDocumentAsText: " + kRun[i].source);
    }
  }
  EXPECT_EQ(LogLines(), expectedLog);
  EXPECT_EQ(converter.CurrentConversion(), 1);  // a fresh instance after the last failure
}

TEST_F(ConversionFailuresTest, ExcelAndPowerPointFailCleanly) {
  const std::string xlsxBomb = scratch.Write("bomb.xlsx", ReadWholeFile(m_strBomb).value());
  EXPECT_EQ(CExcelConverter(env, registry).SaveWorkbookAsText(xlsxBomb, Temp("b.xlsx.html")), 0);
  EXPECT_EQ(CExcelConverter(env, registry)
                .SaveWorkbookAsText(FixturePath("sample.xls"), Temp("s.xls.html")),
            0);  // xls2csv missing
  EXPECT_EQ(CExcelConverter(env, registry)
                .SaveWorkbookAsText(FixturePath("chartsheet.xlsx"), Temp("c.xlsx.html")),
            1);
  EXPECT_THAT(ReadText(Temp("c.xlsx.html")), HasSubstr("lemurtoast"));
  for (const char* name : {"b.xlsx.html", "b.xlsx.html.1", "s.xls.html", "s.xls.html.1"}) {
    EXPECT_FALSE(FileExists(Temp(name))) << name;
  }

  const std::string pptxBomb = scratch.Write("bomb.pptx", ReadWholeFile(m_strBomb).value());
  EXPECT_EQ(CPowerPointConverter(env, registry).SavePresentationAsRtf(pptxBomb, Temp("b.rtf")), 0);
  EXPECT_FALSE(FileExists(Temp("b.rtf")));
  EXPECT_THAT(env.messages, IsEmpty());

  EXPECT_THAT(LogLines(),
              ElementsAre("Failed to open Excel document: " + xlsxBomb,
                          "Failed to open Excel document: " + FixturePath("sample.xls")));
}

}  // namespace
}  // namespace quillory
