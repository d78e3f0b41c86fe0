/*
 * Runs both Excel converters against a FakeAutomationServer. Each created instance is a fresh
 * Application, Workbooks, Workbook, Worksheets and Worksheet graph whose sheet saves write that
 * sheet's text to the requested file. The public knobs (version, sheets, the open, save and quit
 * answers, and a hook) are read when an instance is built, so a case sets them before calling
 * Convert. Tests compare the server's call trace, the ql.log lines, the files left on disk and the
 * count of outstanding objects.
 */
#include "convert/excel_converter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "convert/converter_test_support.h"
#include "convert/powerpoint_converter.h"
#include "convert/word_converter.h"
#include "platform/file_system.h"

namespace quillory {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace excel;

constexpr InvokeKind kGet = InvokeKind::kPropertyGet;
constexpr InvokeKind kCall = InvokeKind::kMethod;

// A fake Excel with one workbook of `sheets` worksheets; each save writes
// that sheet's text and notes whether a file was already there.
class ExcelConverterTest : public ConverterTest {
 protected:
  ExcelConverterTest() {
    // The factory runs for every creation, so knob changes between Convert calls reach the next
    // Excel instance.
    server.Register(registry, "Excel.Application",
                    [this](FakeAutomationServer& s) { return BuildExcel(s); });
  }

  std::shared_ptr<FakeDispatchObject> BuildExcel(FakeAutomationServer& s) {
    auto app = s.NewObject("Application");
    auto workbooks = s.NewObject("Workbooks");
    auto workbook = s.NewObject("Workbook");
    auto worksheets = s.NewObject("Worksheets");
    // Version is always answered as text, so the generation choice goes through
    // ParseVersionNumber.
    app->On(kDispidVersion, kGet, FakeResponse::Ok(Variant::Bstr(version)));
    app->On(kDispidWorkbooks, kGet, FakeResponse::Yield(workbooks));
    // Each listed answer is registered for Quit in order; with an empty list nothing is registered
    // here.
    for (FakeResponse quit : quitAnswers) app->On(kDispidQuit, kCall, quit);
    // Both Open dispids get the same answer, so one graph serves either generation; openAnswer
    // replaces the workbook for failure cases.
    for (int32_t open : {kDispidLegacyOpen, kDispidOpen}) {
      workbooks->On(open, kCall, openAnswer ? *openAnswer : FakeResponse::Yield(workbook));
    }
    workbook->On(kDispidWorksheets, kGet, FakeResponse::Yield(worksheets));
    // The count is taken from sheets when the instance is built.
    worksheets->On(kDispidCount, kGet,
                   FakeResponse::Ok(Variant::I4(static_cast<int32_t>(sheets.size()))));
    // Each Item call makes a new Worksheet object named by its index, which the trace and the
    // release entries show.
    worksheets->On(kDispidItem, kGet, [this, &s](const DispatchParams& params) {
      const int32_t index = params.args.at(0).intValue;
      auto sheet = s.NewObject("Worksheet" + std::to_string(index));
      for (int32_t saveAs : {kDispidLegacySaveAs, kDispidSaveAs}) {
        sheet->On(saveAs, kCall, [this, index](const DispatchParams& save) {
          // A registered failure replaces the whole save, so no file is written for that sheet.
          if (auto failure = saveFailures.find(index); failure != saveFailures.end()) {
            return failure->second;
          }
          const std::string& file = save.args.at(0).text;
          // Recorded before writing, so it shows whether the converter deleted an earlier file
          // first.
          fileExistedAtSave.push_back(FileExists(file));
          // Sheet indexes start at 1 and the vector at 0.
          WriteWholeFile(file, sheets.at(index - 1));
          return FakeResponse::Ok();
        });
      }
      return FakeResponse::Yield(sheet);
    });
    // The hook runs after the standard answers, so it can override them.
    if (instanceHook) instanceHook(s);
    return app;
  }

  // Runs one converter generation.
  int Convert(bool isLegacy, const std::string& source, const std::string& target) {
    if (isLegacy) return CLegacyExcelConverter(env, registry).SaveWorkbookAsText(source, target);
    return CExcelConverter(env, registry).SaveWorkbookAsText(source, target);
  }

  bool QuitWasCalled() const { return !server.InvokesOf("Application", kDispidQuit).empty(); }

 public:  // the knobs the cases set
  std::string version = "16.0";
  std::vector<std::string> sheets = {"alpha\tone", "beta\ttwo", "gamma"};
  std::optional<FakeResponse> openAnswer;
  std::map<int32_t, FakeResponse> saveFailures;  // by sheet index
  std::vector<FakeResponse> quitAnswers;
  std::vector<bool> fileExistedAtSave;
  std::function<void(FakeAutomationServer&)> instanceHook;  // after building
};

TEST_F(ExcelConverterTest, LegacyConverterMakesTheExactCallsAndLeavesOnlyTheTarget) {
  // 9.0 is at most 9.9, so the legacy converter does the work.
  version = "9.0";
  sheets = {"first", "second"};
  const std::string source = scratch.Path() + "/Books/Budget 2001.XLS";
  const std::string target = Temp("Budget 2001.XLS.html");
  EXPECT_EQ(Convert(/*isLegacy=*/true, source, target), 1);
  // The eight missing open arguments after the empty Password; the legacy open takes 13 arguments
  // in all.
  const std::string missing8 =
      "missing, missing, missing, missing, missing, missing, missing, missing";
  EXPECT_THAT(
      server.Trace(),
      ElementsAre("create Excel.Application", "Application put 558 (BOOL 0) named -3",
                  "Application get 392 ()", "Application get 572 ()",
                  "Workbooks call 682 (BSTR \"" + source + "\", I4 0, I2 1, missing, BSTR \"\", " +
                      missing8 + ")",
                  "Workbook get 494 ()", "Worksheets get 118 ()", "Worksheets get 170 (I4 1)",
                  "Worksheet1 call 284 (BSTR \"" + target +
                      ".1\", I4 -4158, BSTR \"\", BSTR \"\", I4 0, I4 0, I4 0, I4 1, I4 1)",
                  "release Worksheet1", "Worksheets get 170 (I4 2)",
                  "Worksheet2 call 284 (BSTR \"" + target +
                      ".2\", I4 -4158, BSTR \"\", BSTR \"\", I4 0, I4 0, I4 0, I4 1, I4 1)",
                  "release Worksheet2", "release Worksheets",
                  "Workbook call 277 (I4 0, I4 0, I4 0)", "release Workbook", "release Workbooks",
                  "Application call 302 ()", "release Application"));
  // Sheets are joined with "\r\n" between them and none after the last, and both sheet files are
  // deleted.
  EXPECT_EQ(ReadText(target), "first\r\nsecond");
  EXPECT_FALSE(FileExists(target + ".1"));
  EXPECT_FALSE(FileExists(target + ".2"));
  EXPECT_THAT(LogLines(), IsEmpty());
}

// Version 16.0 picks the current generation. Its open has 15 arguments: source, UpdateLinks,
// ReadOnly, ten missing (Format, Password and eight more), Local and CorruptLoad.
TEST_F(ExcelConverterTest, CurrentConverterMakesTheExactCallsAndKeepsLaterSheetFiles) {
  const std::string source = Temp("../in/b.xlsx");
  const std::string target = Temp("b.xlsx.html");
  EXPECT_EQ(Convert(/*isLegacy=*/false, source, target), 1);
  const std::string missing10 =
      "missing, missing, missing, missing, missing, missing, missing, missing, missing, missing";
  const std::vector<std::string> trace = server.Trace();
  // Only the first nine calls are pinned; the rest of the order is covered by the last entry and
  // the outstanding count.
  EXPECT_THAT(
      std::vector<std::string>(trace.begin(), trace.begin() + 9),
      ElementsAre("create Excel.Application", "Application put 558 (BOOL 0) named -3",
                  "Application get 392 ()", "Application get 572 ()",
                  "Workbooks call 1923 (BSTR \"" + source + "\", I4 0, I2 1, " + missing10 +
                      ", I4 1, I4 0)",
                  "Workbook get 494 ()", "Worksheets get 118 ()", "Worksheets get 170 (I4 1)",
                  "Worksheet1 call 1925 (BSTR \"" + target +
                      ".1\", I4 21, BSTR \"\", BSTR \"\", I4 0, I4 0, I4 0, I4 1, I4 1, "
                      "I4 1)"));
  EXPECT_EQ(trace.back(), "release Application");
  EXPECT_EQ(server.Outstanding(), 0);
  EXPECT_EQ(ReadText(target), "alpha\tone\r\nbeta\ttwo\r\ngamma");
  // Sheet file 1 does not survive the join, while files 2 and 3 stay beside the target.
  EXPECT_FALSE(FileExists(target + ".1"));
  EXPECT_EQ(ReadText(target + ".2"), "beta\ttwo");
  EXPECT_EQ(ReadText(target + ".3"), "gamma");
}

// The number at the start of Application.Version, in single precision, picks
// the generation: 9.9 itself stays with the legacy converter.
TEST_F(ExcelConverterTest, VersionSplitsTheGenerationsAtNinePointNine) {
  // In single precision "9.9" is just below the double boundary 9.9, so it stays legacy, while
  // "9.90001" lands above it. The leading space of " 11.0 SR-1" is skipped and parsing stops at
  // the next space. An empty text or "Excel" parses to 0 and is legacy.
  const struct {
    const char* version;
    int legacyResult;
    int currentResult;
  } kCases[] = {
      {"9.0", 1, 2},  {"9.9", 1, 2},        {"9.90001", 2, 1}, {"10.0", 2, 1},
      {"16.0", 2, 1}, {" 11.0 SR-1", 2, 1}, {"", 1, 2},        {"Excel", 1, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.version);
    version = c.version;
    for (bool isLegacy : {true, false}) {
      server.ClearCalls();
      // Each version and generation gets its own target, so a file from an earlier iteration
      // cannot satisfy FileExists.
      const std::string target = Temp(std::string(isLegacy ? "l" : "c") + c.version + ".html");
      const int result = Convert(isLegacy, Temp("book.xls"), target);
      EXPECT_EQ(result, isLegacy ? c.legacyResult : c.currentResult);
      // A result of 2 means Excel was quit right after its version was read, before any workbook
      // was touched.
      if (result == 2) {
        EXPECT_THAT(server.Trace(),
                    ElementsAre("create Excel.Application", "Application put 558 (BOOL 0) named -3",
                                "Application get 392 ()", "Application call 302 ()",
                                "release Application"));
        EXPECT_FALSE(FileExists(target));
      } else {
        EXPECT_TRUE(FileExists(target));
      }
    }
  }
  EXPECT_FLOAT_EQ(ParseVersionNumber("16.0"), 16.0f);
  EXPECT_LT(ParseVersionNumber("9.9"), kGenerationBoundary);
  EXPECT_THAT(LogLines(), IsEmpty());
}

// Every row of the failure table, for both generations: the logged line,
// whether Excel was quit, what is left on disk, and that nothing stays held.
TEST_F(ExcelConverterTest, FailuresLogTheirLineAndLeaveWhatTheySay) {
  // legacyQuits and currentQuits tell whether Application.Quit was called at all, by the converter
  // or by the outer handler.
  struct Case {
    const char* name;
    std::function<void(ExcelConverterTest&)> arrange;
    std::string legacyLine, currentLine;  // "SRC" stands for the source
    bool legacyQuits, currentQuits;
    std::vector<int> sheetFilesLeft;
    bool closesWorkbook;
  };
  // Open failing with a status is caught by the legacy converter as an open failure but rethrown
  // by the current one, so the outer handler logs it and quits. A save server error quits only in
  // the current generation.
  const Case kCases[] = {
      {"creation status",
       [](ExcelConverterTest& t) { t.server.FailNextCreate(CreateFailure::kStatus); },
       "Failed to open Excel Application1",
       "Failed to open Excel Application1",
       false,
       false,
       {},
       false},
      {"creation server error",
       [](ExcelConverterTest& t) { t.server.FailNextCreate(CreateFailure::kServerError); },
       "Failed to open Excel Application2",
       "Failed to open Excel Application2",
       false,
       false,
       {},
       false},
      {"open raises a server error",
       [](ExcelConverterTest& t) { t.openAnswer = FakeResponse::ServerError("corrupt"); },
       "Failed to open Excel document: SRC",
       "Failed to open Excel document: SRC",
       true,
       false,
       {},
       false},
      {"open fails with a status",
       [](ExcelConverterTest& t) { t.openAnswer = FakeResponse::FailStatus(); },
       "Failed to open Excel document: SRC",
       "Unhandled exception in SaveWorkbookAsText: SRC",
       true,
       true,
       {},
       false},
      {"second sheet save raises a server error",
       [](ExcelConverterTest& t) { t.saveFailures[2] = FakeResponse::ServerError("disk full"); },
       "Failed to save Excel document: SRC",
       "Failed to save Excel document: SRC",
       false,
       true,
       {1},
       false},
      {"second sheet save fails with a status",
       [](ExcelConverterTest& t) { t.saveFailures[2] = FakeResponse::FailStatus(); },
       "Unhandled exception in SaveWorkbookAsText: SRC",
       "Unhandled exception in SaveWorkbookAsText: SRC",
       true,
       true,
       {1},
       false},
      {"final quit raises a server error",
       [](ExcelConverterTest& t) { t.quitAnswers = {FakeResponse::ServerError("busy")}; },
       "Failed to close Excel: SRC",
       "Failed to close Excel: SRC",
       true,
       true,
       {1, 2, 3},
       true},
      {"quit after the version check raises a server error",
       [](ExcelConverterTest& t) {
         // Flips each run to the other generation, so the early quit after the version check is
         // the call that fails; QuitExcel then answers false and the result is 0 instead of 2.
         t.version = t.version == "9.0" ? "16.0" : "9.0";
         t.quitAnswers = {FakeResponse::ServerError("busy")};
       },
       "Failed to close Excel: SRC",
       "Failed to close Excel: SRC",
       true,
       true,
       {},
       false},
      {"worksheet count is no number",
       [](ExcelConverterTest& t) {
         // A count answered as the text "3" makes IntegerOf throw a type mismatch, which is not a
         // server error. It therefore reaches the unhandled path in both generations, before any
         // sheet is saved.
         t.sheets.clear();
         t.instanceHook = [](FakeAutomationServer& s) {
           s.Find("Worksheets")->Always(kDispidCount, kGet, FakeResponse::Ok(Variant::Bstr("3")));
         };
       },
       "Unhandled exception in SaveWorkbookAsText: SRC",
       "Unhandled exception in SaveWorkbookAsText: SRC",
       true,
       true,
       {},
       false},
  };
  // arrange changes members of the fixture, so every knob is restored before each run.
  for (const Case& c : kCases) {
    for (bool isLegacy : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (isLegacy ? ", legacy" : ", current"));
      version = isLegacy ? "9.0" : "16.0";
      sheets = {"alpha\tone", "beta\ttwo", "gamma"};
      openAnswer.reset();
      saveFailures.clear();
      quitAnswers.clear();
      instanceHook = nullptr;
      c.arrange(*this);
      // Deleting the log leaves only this run's line for LogLines.
      DeleteFile(m_strDataRoot + "Quillory/res/ql.log");
      server.ClearCalls();
      const std::string source = Temp("f.xls");
      const std::string target = Temp("f.xls.html");
      // Files left over from the previous run are removed, so FileExists reflects this run alone.
      for (const std::string& file : {target, target + ".1", target + ".2", target + ".3"}) {
        DeleteFile(file);
      }

      EXPECT_EQ(Convert(isLegacy, source, target), 0);
      std::string line = isLegacy ? c.legacyLine : c.currentLine;
      // SRC becomes this run's source path.
      if (size_t at = line.find("SRC"); at != std::string::npos) line.replace(at, 3, source);
      EXPECT_THAT(LogLines(), ElementsAre(line));
      EXPECT_EQ(QuitWasCalled(), isLegacy ? c.legacyQuits : c.currentQuits);
      EXPECT_EQ(server.InvokesOf("Workbook", kDispidClose).size(), c.closesWorkbook ? 1u : 0u);
      // No failure case ever writes the target.
      EXPECT_FALSE(FileExists(target));
      for (int i = 1; i <= 3; ++i) {
        const bool isLeft = std::find(c.sheetFilesLeft.begin(), c.sheetFilesLeft.end(), i) !=
                            c.sheetFilesLeft.end();
        EXPECT_EQ(FileExists(target + "." + std::to_string(i)), isLeft) << i;
      }
      // Zero outstanding objects means every object the converter obtained was released, even on
      // the failure paths.
      EXPECT_EQ(server.Outstanding(), 0);
    }
  }
}

// Both generations overwrite the stale "stale" file with "new"; only in fileExistedAtSave does the
// legacy converter's delete before SaveAs show.
TEST_F(ExcelConverterTest, OnlyTheLegacyConverterDeletesASheetFileLeftFromBefore) {
  sheets = {"new"};
  for (bool isLegacy : {true, false}) {
    SCOPED_TRACE(isLegacy ? "legacy" : "current");
    // 8.0 and 11.0 fall on either side of 9.9.
    version = isLegacy ? "8.0" : "11.0";
    fileExistedAtSave.clear();
    const std::string target = Temp("stale.xls.html");
    WriteWholeFile(target + ".1", "stale");
    EXPECT_EQ(Convert(isLegacy, Temp("stale.xls"), target), 1);
    EXPECT_THAT(fileExistedAtSave, ElementsAre(!isLegacy));
    EXPECT_EQ(ReadText(target), "new");
  }
}

TEST_F(ExcelConverterTest, WorkbooksWithOneOrNoWorksheets) {
  for (bool isLegacy : {true, false}) {
    version = isLegacy ? "9.0" : "16.0";
    sheets = {"only"};
    const std::string one = Temp(std::string(isLegacy ? "l" : "c") + "one.html");
    EXPECT_EQ(Convert(isLegacy, Temp("one.xls"), one), 1);
    EXPECT_EQ(ReadText(one), "only");

    // With a count of 0 no Item call is made, and the join over zero sheets writes an empty
    // target, replacing the earlier text.
    sheets = {};  // only chart sheets
    const std::string none = Temp(std::string(isLegacy ? "l" : "c") + "none.html");
    WriteWholeFile(none, "from an earlier pass");
    server.ClearCalls();
    EXPECT_EQ(Convert(isLegacy, Temp("charts.xls"), none), 1);
    EXPECT_EQ(ReadText(none), "");
    EXPECT_TRUE(server.InvokesOf("Worksheets", kDispidItem).empty());
  }
  EXPECT_THAT(LogLines(), IsEmpty());
}

// User mode: every converter but the current Excel one makes the per-user
// copy of tovrane.ini when it is built.
TEST_F(ExcelConverterTest, ConstructionMakesThePerUserCopyInUserMode) {
  // The copy lands under the XDG_CONFIG_HOME that the fixture points into the scratch folder.
  const std::string copy = scratch.Path() + "/config/tovrane/res/tovrane.ini";
  const struct {
    const char* name;
    std::function<void()> construct;
    bool makesCopy;
  } kCases[] = {
      {"Word", [this] { CWordConverter(env, registry); }, true},
      {"legacy Excel", [this] { CLegacyExcelConverter(env, registry); }, true},
      {"current Excel", [this] { CExcelConverter(env, registry); }, false},
      {"PowerPoint", [this] { CPowerPointConverter(env, registry); }, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (bool isUserMode : {false, true}) {
      // "User Mode=1" in [Parameters] turns user mode on for the next construction.
      WriteFamilySettings(isUserMode ? "User Mode=1\n" : "");
      DeleteFile(copy);
      // The temporary converter is destroyed at once; only its constructor matters here.
      c.construct();
      EXPECT_EQ(FileExists(copy), isUserMode && c.makesCopy);
    }
  }
}

}  // namespace
}  // namespace quillory
