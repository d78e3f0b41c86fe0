/*
 * Drives CWordConverter against a fake automation server registered as "Word.Application", then
 * checks the exact dispatch trace, the instance count, the log lines and the converter's counters.
 * The fixture builds a fresh fake Application, WordBasic and Documents for each instance created.
 * Each test makes chosen calls fail through the public knobs, which must be set before the
 * converter creates its instance. server.Outstanding() of 0 proves that every dispatch object
 * handed out was released, including on the failure paths.
 */
#include "convert/word_converter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "convert/converter_test_support.h"
#include "platform/file_system.h"

namespace quillory {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Short names for the invoke kinds, so the handler tables below read as member, kind and response.
constexpr InvokeKind kGet = InvokeKind::kPropertyGet;
constexpr InvokeKind kPut = InvokeKind::kPropertyPut;
constexpr InvokeKind kCall = InvokeKind::kMethod;
// The id the fake WordBasic hands out for the name DisableAutoMacros; the expected trace shows it
// as "WordBasic call 77".
constexpr int32_t kDisableAutoMacrosId = 77;

// A fake Word whose documents open under any name and save as
// "text of " + source. Tests make single calls fail through the sets.
class WordConverterTest : public ConverterTest {
 protected:
  // The factory runs once per create, so every instance the converter makes, including
  // replacements after a quit, gets new objects and the current knob values.
  WordConverterTest() {
    server.Register(registry, "Word.Application",
                    [this](FakeAutomationServer& s) { return BuildWord(s); });
  }

  std::shared_ptr<FakeDispatchObject> BuildWord(FakeAutomationServer& s) {
    auto app = s.NewObject("Application");
    auto wordBasic = s.NewObject("WordBasic");
    auto documents = s.NewObject("Documents");
    // The lookup is answered under the locale 0x0400, which appears as @1024 in the trace.
    wordBasic->OnName("DisableAutoMacros", kDisableAutoMacrosId);
    app->On(CWordConverter::kDispidWordBasic, kGet, FakeResponse::Yield(wordBasic));
    app->On(CWordConverter::kDispidDocuments, kGet, FakeResponse::Yield(documents));
    // The script runs after the standard handlers are set, so a case can swap the answer for
    // Visible, WordBasic, Documents or Quit.
    if (applicationScript) applicationScript(*app);
    // Open takes the source from its first argument. Membership in unopenable is checked per call,
    // so one instance can open some files and refuse others.
    documents->On(CWordConverter::kDispidOpen, kCall, [this, &s](const DispatchParams& params) {
      const std::string source = params.args.at(0).text;
      if (unopenable.count(source)) return openFailure;
      auto document = s.NewObject("Document");
      document->On(CWordConverter::kDispidSaveAs, kCall,
                   [this, source](const DispatchParams& saveParams) {
                     if (unsavable.count(source)) return saveFailure;
                     // SaveAs writes to whatever path the converter passes as its first argument.
                     // A correct target then holds "text of " plus the source.
                     WriteWholeFile(saveParams.args.at(0).text, "text of " + source);
                     return FakeResponse::Ok();
                   });
      if (documentScript) documentScript(*document);
      return FakeResponse::Yield(document);
    });
    return app;
  }

  // Close and Quit share the id 1105, so only the "Application" prefix separates a Quit from a
  // document Close. The rfind with position 0 is a prefix test.
  int QuitCount() const {
    int quits = 0;
    for (const std::string& line : server.Trace())
      quits += line.rfind("Application call 1105", 0) == 0;
    return quits;
  }

 public:  // the knobs the cases set
  // Sources listed here fail Open or SaveAs with the matching response below. Both sets stay empty
  // unless a case fills them.
  std::set<std::string> unopenable;
  std::set<std::string> unsavable;
  FakeResponse openFailure = FakeResponse::ServerError("password");
  FakeResponse saveFailure = FakeResponse::ServerError("disk full");
  // Hooks that may replace members on each new Application or Document. Cases that loop reset
  // them, because the fixture outlives each iteration.
  std::function<void(FakeDispatchObject&)> applicationScript;
  std::function<void(FakeDispatchObject&)> documentScript;
};

TEST_F(WordConverterTest, ConvertsWithTheExactCallsAndQuitsWordAtTheEnd) {
  // The space and the upper-case extension check that the path reaches Open unchanged. The ".html"
  // target checks that the saved format is always the text format 2, whatever the target's name.
  const std::string source = scratch.Path() + "/Docs/Report Q1.DOC";
  const std::string target = Temp("Report Q1.DOC.html");
  {
    CWordConverter converter(env, registry);
    EXPECT_EQ(converter.SaveDocumentAsText(source, target), 1);
    EXPECT_EQ(converter.CurrentConversion(), 1);
    EXPECT_EQ(ReadText(target), "text of " + source);
    // The single 500 ms pause is taken between Open and SaveAs.
    EXPECT_THAT(env.sleeps, ElementsAre(500));

    // The dummy password fills four of Open's twelve arguments; the others are missing, except the
    // third, which is the 16-bit 1.
    const std::string password = "&BSTR \"~5^3=9~\"";
    EXPECT_THAT(
        server.Trace(),
        ElementsAre(
            "create Word.Application", "Application put 23 (BOOL 0) named -3",
            "Application put 94 (I4 0) named -3", "Application get 1 ()",
            "WordBasic names DisableAutoMacros @1024", "WordBasic call 77 () @1024",
            "release WordBasic", "Application get 6 ()",
            "Documents call 15 (&BSTR \"" + source + "\", &missing, &I2 1, &missing, " + password +
                ", " + password + ", &missing, " + password + ", " + password +
                ", &missing, &missing, &missing)",
            "Document call 102 (&BSTR \"" + target +
                "\", &I4 2, &I4 0, &BSTR \"\", &I4 0, &BSTR \"\", &I4 0, &I4 0, &I4 0, &I4 0, "
                "&I4 0)",
            "Document call 1105 (&I4 0, &I4 0, &I4 0)", "release Document", "release Documents"));

    // After one document the Application is still held, because the limit has not been reached.
    // Only Document and Documents were released.
    server.ClearCalls();
    converter.QuitWord();
    EXPECT_THAT(server.Trace(),
                ElementsAre("Application call 1105 (&I2 0, &I2 0, &I2 0)", "release Application"));
    EXPECT_EQ(converter.CurrentConversion(), 0);
    server.ClearCalls();
    // With no instance held, a second QuitWord and the destructor both send nothing.
    converter.QuitWord();  // Idle: nothing more
  }
  EXPECT_THAT(server.Trace(), IsEmpty());  // nor at destruction
  EXPECT_EQ(server.Outstanding(), 0);
  EXPECT_THAT(LogLines(), IsEmpty());
}

// The recycle limit: constructed from [Brevold], or set by the indexing pass.
struct LimitCase {
  // nullptr writes no [Brevold] section at all, so the built-in 10 applies.
  const char* brevoldLimit;  // nullptr: key missing (default 10)
  std::optional<int32_t> passLimit;
  int documents;
  std::vector<int> quitAfter;  // documents after which Word was quit
  int instances;
  int32_t finalCount;
};

TEST_F(WordConverterTest, ReplacesTheInstanceAfterTheLimit) {
  // Word is quit during the call that reaches the limit, which resets the count. For example, "
  // 2x" parses as 2: documents 1 and 2 use the first instance (quit after 2), 3 and 4 the second
  // (quit after 4), and 5 opens a third, leaving the count at 1. Limits of "0", "-1" and "many"
  // act like 1, with a quit after every document.
  const LimitCase kCases[] = {
      {nullptr, 40, 41, {40}, 2, 1},
      {nullptr, std::nullopt, 11, {10}, 2, 1},
      {"1", std::nullopt, 3, {1, 2, 3}, 3, 0},
      {"0", std::nullopt, 3, {1, 2, 3}, 3, 0},
      {"-1", std::nullopt, 3, {1, 2, 3}, 3, 0},
      {"many", std::nullopt, 3, {1, 2, 3}, 3, 0},
      {" 2x", std::nullopt, 5, {2, 4}, 3, 1},
  };
  for (const LimitCase& c : kCases) {
    SCOPED_TRACE(c.brevoldLimit ? c.brevoldLimit : "default");
    WriteFamilySettings("", c.brevoldLimit
                                ? std::string("[Brevold]\nConversions Per Instance of Word=") +
                                      c.brevoldLimit + "\n"
                                : "");
    const int instancesBefore = server.Instances();
    server.ClearCalls();
    CWordConverter converter(env, registry);
    if (c.passLimit) converter.SetConversionsPerInstance(*c.passLimit);
    std::vector<int> quitAfter;
    for (int i = 1; i <= c.documents; ++i) {
      // Quits are counted around each call to find the documents after which an instance was
      // dropped.
      const int quitsBefore = QuitCount();
      ASSERT_EQ(converter.SaveDocumentAsText(Temp("d" + std::to_string(i)),
                                             Temp("d" + std::to_string(i) + ".html")),
                1);
      if (QuitCount() > quitsBefore) quitAfter.push_back(i);
    }
    EXPECT_EQ(quitAfter, c.quitAfter);
    EXPECT_EQ(server.Instances() - instancesBefore, c.instances);
    EXPECT_EQ(converter.CurrentConversion(), c.finalCount);
    converter.QuitWord();
    EXPECT_EQ(server.Outstanding(), 0);
  }
}

// Both kinds of create failure return 0 without touching a dispatch object. Each logs its own
// suffix, Dispatch1 for a failed status and Dispatch2 for a server error.
TEST_F(WordConverterTest, CreationFailuresLogAndStayIdle) {
  const struct {
    CreateFailure failure;
    const char* line;
  } kCases[] = {
      {CreateFailure::kStatus, "SaveDocumentAsText: failed to created Word.Application Dispatch1"},
      {CreateFailure::kServerError,
       "SaveDocumentAsText: failed to created Word.Application Dispatch2"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    DeleteFile(m_strDataRoot + "Quillory/res/ql.log");
    server.ClearCalls();
    CWordConverter converter(env, registry);
    converter.SetConversionsPerInstance(40);
    // Only the next create fails, so the retry at the end of this case gets a working instance.
    server.FailNextCreate(c.failure);
    EXPECT_EQ(converter.SaveDocumentAsText(Temp("a.doc"), Temp("a.doc.html")), 0);
    EXPECT_EQ(converter.CurrentConversion(), 0);
    converter.QuitWord();
    // Create is the only call: with nothing obtained there is nothing to release, and QuitWord has
    // no instance to quit.
    EXPECT_THAT(server.Trace(), ElementsAre("create Word.Application"));
    EXPECT_THAT(LogLines(), ElementsAre(c.line));
    // The next document tries again.
    EXPECT_EQ(converter.SaveDocumentAsText(Temp("b.doc"), Temp("b.doc.html")), 1);
    EXPECT_EQ(converter.CurrentConversion(), 1);
  }
}

TEST_F(WordConverterTest, WordMissingFailsEveryDocumentWithoutQuitting) {
  // With no server registered, every document tries to create Word again, fails, and logs one
  // line. QuitWord logs nothing.
  CAutomationRegistry empty;
  CWordConverter converter(env, empty);
  EXPECT_EQ(converter.SaveDocumentAsText(Temp("a.doc"), Temp("a.html")), 0);
  EXPECT_EQ(converter.SaveDocumentAsText(Temp("b.doc"), Temp("b.html")), 0);
  converter.QuitWord();
  EXPECT_THAT(LogLines(),
              ElementsAre("SaveDocumentAsText: failed to created Word.Application Dispatch1",
                          "SaveDocumentAsText: failed to created Word.Application Dispatch1"));
}

TEST_F(WordConverterTest, OpenFailureQuitsAndTheNextDocumentStartsAFreshInstance) {
  // A server error and a plain failed status take the same path: log the source, release
  // Documents, quit, and hold no instance.
  for (FakeResponse failure : {FakeResponse::ServerError("password"), FakeResponse::FailStatus()}) {
    DeleteFile(m_strDataRoot + "Quillory/res/ql.log");
    const int instancesBefore = server.Instances();
    openFailure = failure;
    const std::string locked = Temp("locked.docx");
    unopenable = {locked};
    CWordConverter converter(env, registry);
    converter.SetConversionsPerInstance(40);
    EXPECT_EQ(converter.SaveDocumentAsText(Temp("a.doc"), Temp("a.html")), 1);
    server.ClearCalls();
    EXPECT_EQ(converter.SaveDocumentAsText(locked, Temp("locked.html")), 0);
    EXPECT_EQ(converter.CurrentConversion(), 0);
    EXPECT_FALSE(FileExists(Temp("locked.html")));
    const std::vector<std::string> trace = server.Trace();
    EXPECT_THAT(std::vector<std::string>(trace.end() - 3, trace.end()),
                ElementsAre("release Documents", "Application call 1105 (&I2 0, &I2 0, &I2 0)",
                            "release Application"));
    EXPECT_THAT(LogLines(), ElementsAre("Failed to open doc in SaveDocumentAsText: " + locked));

    EXPECT_EQ(converter.SaveDocumentAsText(Temp("b.doc"), Temp("b.html")), 1);
    EXPECT_EQ(converter.CurrentConversion(), 1);
    // Two instances, even with the limit at 40: the failed open dropped the first, and document b
    // created the second.
    EXPECT_EQ(server.Instances() - instancesBefore, 2);
    converter.QuitWord();
    EXPECT_EQ(server.Outstanding(), 0);
  }
}

TEST_F(WordConverterTest, SaveFailureClosesTheDocumentUnsavedAndQuits) {
  const std::string source = Temp("broken.rtf");
  unsavable = {source};
  saveFailure = FakeResponse::FailStatus();
  CWordConverter converter(env, registry);
  converter.SetConversionsPerInstance(40);
  EXPECT_EQ(converter.SaveDocumentAsText(source, Temp("broken.rtf.html")), 0);
  EXPECT_EQ(converter.CurrentConversion(), 0);
  const std::vector<std::string> trace = server.Trace();
  // SaveAs is the sixth line from the end. The document is still closed without saving before
  // Documents and the Application are released and Word is quit.
  ASSERT_GE(trace.size(), 6u);
  EXPECT_EQ(trace[trace.size() - 6].substr(0, 19), "Document call 102 (");
  EXPECT_THAT(std::vector<std::string>(trace.end() - 5, trace.end()),
              ElementsAre("Document call 1105 (&I4 0, &I4 0, &I4 0)", "release Document",
                          "release Documents", "Application call 1105 (&I2 0, &I2 0, &I2 0)",
                          "release Application"));
  EXPECT_THAT(LogLines(), ElementsAre("Failed document.SaveAs in SaveDocumentAsText: " + source));
}

// Calls outside the guarded open and save: the failure is logged as
// unhandled, the instance quit, every object released.
TEST_F(WordConverterTest, OtherFailingCallsAreLoggedAsUnhandledAndQuitWord) {
  // Failures outside the guarded Open and SaveAs take the catch-all path. Each case still gives
  // exactly one Quit and no leaked objects.
  const struct {
    const char* name;
    std::function<void(WordConverterTest&)> arrange;
  } kCases[] = {
      {"DisplayAlerts",
       [](WordConverterTest& t) {
         t.applicationScript = [](FakeDispatchObject& app) {
           app.Always(CWordConverter::kDispidDisplayAlerts, kPut, FakeResponse::FailStatus());
         };
       }},
      {"WordBasic",
       [](WordConverterTest& t) {
         t.applicationScript = [](FakeDispatchObject& app) {
           app.Always(CWordConverter::kDispidWordBasic, kGet, FakeResponse::ServerError());
         };
       }},
      {"Documents is no object",
       [](WordConverterTest& t) {
         t.applicationScript = [](FakeDispatchObject& app) {
           // An I4 where an object is expected counts as a failure like any failed call.
           app.Always(CWordConverter::kDispidDocuments, kGet, FakeResponse::Ok(Variant::I4(3)));
         };
       }},
      {"Close after the save",
       [](WordConverterTest& t) {
         t.documentScript = [](FakeDispatchObject& document) {
           // The conversion still returns 0 even though the fake SaveAs has already written the
           // target.
           document.Always(CWordConverter::kDispidClose, kCall, FakeResponse::ServerError());
         };
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    DeleteFile(m_strDataRoot + "Quillory/res/ql.log");
    applicationScript = nullptr;
    documentScript = nullptr;
    c.arrange(*this);
    server.ClearCalls();
    const std::string source = Temp("x.wpd");
    CWordConverter converter(env, registry);
    converter.SetConversionsPerInstance(40);
    EXPECT_EQ(converter.SaveDocumentAsText(source, Temp("x.wpd.html")), 0);
    EXPECT_EQ(converter.CurrentConversion(), 0);
    EXPECT_EQ(QuitCount(), 1);
    EXPECT_EQ(server.Outstanding(), 0);
    EXPECT_THAT(LogLines(), ElementsAre("Unhandled exception in SaveDocumentAsText: " + source));
  }
}

// When WordBasic cannot resolve the name, the macro call is skipped and the document still
// converts.
TEST_F(WordConverterTest, MissingDisableAutoMacrosIsIgnored) {
  applicationScript = [this](FakeDispatchObject& app) {
    auto oldWordBasic = server.NewObject("WordBasic");  // knows no names
    app.Always(CWordConverter::kDispidWordBasic, kGet, FakeResponse::Yield(oldWordBasic));
  };
  CWordConverter converter(env, registry);
  EXPECT_EQ(converter.SaveDocumentAsText(Temp("a.doc"), Temp("a.html")), 1);
  // No WordBasic method call may appear once the name lookup has failed.
  for (const std::string& line : server.Trace()) EXPECT_NE(line.substr(0, 14), "WordBasic call");
}

// An unguarded Quit or Visible that fails still leaves no instance held, and
// the failure is logged.
TEST_F(WordConverterTest, FailedQuitOrHideDropsTheInstance) {
  // Quit fails on every instance. The converter must still release and forget it, or the next
  // document would reuse a dead instance.
  applicationScript = [](FakeDispatchObject& app) {
    app.Always(CWordConverter::kDispidQuit, kCall, FakeResponse::ServerError());
  };
  {
    CWordConverter converter(env, registry);
    // A limit of 1 forces the quit inside the first conversion, and its failure is logged with the
    // source.
    converter.SetConversionsPerInstance(1);
    EXPECT_EQ(converter.SaveDocumentAsText(Temp("a.doc"), Temp("a.html")), 1);
    EXPECT_EQ(converter.CurrentConversion(), 0);
    // Raising the limit keeps b's new instance alive until QuitWord, whose failed quit logs the
    // second line.
    converter.SetConversionsPerInstance(40);
    EXPECT_EQ(converter.SaveDocumentAsText(Temp("b.doc"), Temp("b.html")), 1);
    converter.QuitWord();
    EXPECT_EQ(converter.CurrentConversion(), 0);
    EXPECT_EQ(server.Outstanding(), 0);
  }
  EXPECT_THAT(LogLines(), ElementsAre("Failed to quit Word: " + Temp("a.doc"),
                                      "Failed to quit Word in QuitWord"));

  DeleteFile(m_strDataRoot + "Quillory/res/ql.log");
  applicationScript = [](FakeDispatchObject& app) {
    // Visible is set first, so its failure stops the conversion before Documents is ever fetched.
    app.Always(CWordConverter::kDispidVisible, kPut, FakeResponse::FailStatus());
  };
  CWordConverter converter(env, registry);
  server.ClearCalls();
  EXPECT_EQ(converter.SaveDocumentAsText(Temp("c.doc"), Temp("c.html")), 0);
  EXPECT_EQ(converter.CurrentConversion(), 0);
  EXPECT_EQ(server.Outstanding(), 0);
  EXPECT_EQ(server.InvokesOf("Application", CWordConverter::kDispidDocuments).size(), 0u);
  EXPECT_THAT(LogLines(),
              ElementsAre("Unhandled exception in SaveDocumentAsText: " + Temp("c.doc")));
}

TEST_F(WordConverterTest, DebugWritesTheFourTraceLines) {
  // Debug=1 goes in the parameters section, so only its first argument is passed.
  WriteFamilySettings("Debug=1\n");
  CWordConverter converter(env, registry);
  ASSERT_TRUE(converter.IsDebug());
  converter.SetConversionsPerInstance(40);
  const std::string a = Temp("a.doc");
  const std::string b = Temp("b.doc");
  converter.SaveDocumentAsText(a, Temp("a.html"));
  converter.SaveDocumentAsText(b, Temp("b.html"));
  EXPECT_THAT(
      LogLines(),
      ElementsAre("Entered SaveDocumentAsText: " + a +
                      "m_nCurrentConversion = 0, current conversions per instance of word = 40",
                  "Entered SaveDocumentAsText with wordapp: " + a,
                  "SaveDocumentAsText with wordapp. About to open document: " + a,
                  "SaveDocumentAsText with wordapp. About to saveas document: " + a,
                  "Entered SaveDocumentAsText: " + b +
                      "m_nCurrentConversion = 1, current conversions per instance of word = 40",
                  "Entered SaveDocumentAsText with wordapp: " + b,
                  "SaveDocumentAsText with wordapp. About to open document: " + b,
                  "SaveDocumentAsText with wordapp. About to saveas document: " + b));

  DeleteFile(m_strDataRoot + "Quillory/res/ql.log");
  // -1 is printed as a 32-bit unsigned number, 4294967295. The count is 2 because the limit of 40
  // was never reached.
  converter.SetConversionsPerInstance(-1);  // shown as the unsigned number
  converter.SaveDocumentAsText(a, Temp("a.html"));
  EXPECT_EQ(LogLines().at(0), "Entered SaveDocumentAsText: " + a +
                                  "m_nCurrentConversion = 2, current conversions per instance "
                                  "of word = 4294967295");
}

// A destroyed converter still holding an instance quits and releases it.
TEST_F(WordConverterTest, DestructionQuitsTheLiveInstance) {
  {
    CWordConverter converter(env, registry);
    converter.SetConversionsPerInstance(40);
    converter.SaveDocumentAsText(Temp("a.doc"), Temp("a.html"));
    server.ClearCalls();
  }
  EXPECT_THAT(server.Trace(),
              ElementsAre("Application call 1105 (&I2 0, &I2 0, &I2 0)", "release Application"));
}

// Settings come from the installed tovrane.ini, never from the per-user copy,
// which user mode only creates.
TEST_F(WordConverterTest, ReadsTheInstalledSettingsAndMakesThePerUserCopy) {
  const std::string copy = scratch.Path() + "/config/tovrane/res/tovrane.ini";
  // User Mode makes a per-user copy of the installed file, while the limit of 7 comes from the
  // installed file.
  WriteFamilySettings("User Mode=1\n", "[Brevold]\nConversions Per Instance of Word=7\n");
  {
    CWordConverter converter(env, registry);
    EXPECT_EQ(converter.UserFamilySettingsPath(), copy);
    EXPECT_EQ(ReadText(copy), ReadText(m_strInstallRoot + "tovrane/res/tovrane.ini"));
    EXPECT_EQ(converter.ConversionsPerInstance(), 7);
  }
  // Changing the copy changes nothing. Debug and the limit are still read from the installed file,
  // and an existing copy is not overwritten.
  const std::string userCopy =
      "[Parameters]\nUser Mode=1\nDebug=1\n[Brevold]\nConversions Per Instance of Word=3\n";
  WriteWholeFile(copy, userCopy);
  CWordConverter converter(env, registry);
  EXPECT_FALSE(converter.IsDebug());
  EXPECT_EQ(converter.ConversionsPerInstance(), 7);
  EXPECT_EQ(ReadText(copy), userCopy);

  // Without User Mode no copy is made, and with no [Brevold] key the limit falls back to 10.
  WriteFamilySettings("");
  CWordConverter notUserMode(env, registry);
  EXPECT_EQ(notUserMode.UserFamilySettingsPath(), "");
  EXPECT_EQ(notUserMode.ConversionsPerInstance(), 10);
}

}  // namespace
}  // namespace quillory
