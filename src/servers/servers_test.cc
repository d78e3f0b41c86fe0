// The stand-in servers driven through the automation layer with the calls
// the converters make, on the committed fixtures and real helper programs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_system.h"
#include "servers/helper_programs.h"
#include "servers/servers_test_support.h"
#include "servers/stand_in_servers.h"
#include "testing/fake_env.h"

namespace quillory {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Marks an argument as passed by reference, the way the Word calls below pass each of theirs.
Variant Ref(Variant v) { return v.ByRef(); }

class ServersTest : public ::testing::Test {
 protected:
  void Register(Env& env, const StandInServerOptions& options = {}) {
    RegisterStandInServers(registry, env, options);
  }

  CDispatchDriver Create(const std::string& progId) {
    CreateOutcome outcome = registry.Create(progId);
    // A failed creation is reported with its program id, but a driver is still built around
    // whatever object came back.
    EXPECT_EQ(outcome.status, S_OK_) << progId;
    return CDispatchDriver(outcome.object);
  }

  // Documents.Open as the Word converter calls it: 12 arguments by reference.
  static CDispatchDriver WordOpen(CDispatchDriver& word, const std::string& path) {
    // Property 6 of the application is the Documents collection that method 15 opens documents
    // from.
    CDispatchDriver documents(word.GetProperty(6).object);
    const Variant password = Variant::Bstr("~5^3=9~");
    // Arguments with nothing to say are passed as Missing rather than left out, so the call always
    // carries all 12.
    Variant document = documents.InvokeMethod(
        15, {Ref(Variant::Bstr(path)), Ref(Variant::Missing()), Ref(Variant::I2(1)),
             Ref(Variant::Missing()), Ref(password), Ref(password), Ref(Variant::Missing()),
             Ref(password), Ref(password), Ref(Variant::Missing()), Ref(Variant::Missing()),
             Ref(Variant::Missing())});
    return CDispatchDriver(document.object);
  }

  // Document.SaveAs with format 2 and its 11 arguments, then Close.
  static void WordSaveAsText(CDispatchDriver& document, const std::string& target) {
    // The target path, then format 2: the plain-text format, the only one the server saves, as a
    // later test shows format 0 being refused.
    std::vector<Variant> args = {Ref(Variant::Bstr(target)), Ref(Variant::I4(2))};
    args.push_back(Ref(Variant::I4(0)));
    args.push_back(Ref(Variant::Bstr("")));
    args.push_back(Ref(Variant::I4(0)));
    args.push_back(Ref(Variant::Bstr("")));
    // Five more zeros bring the count to the 11 arguments.
    for (int i = 0; i < 5; ++i) args.push_back(Ref(Variant::I4(0)));
    document.InvokeMethod(102, args);
    // Method 1105 with three zeros closes the document once it is saved.
    document.InvokeMethod(1105, {Ref(Variant::I4(0)), Ref(Variant::I4(0)), Ref(Variant::I4(0))});
  }

  std::string WordToText(const std::string& path) {
    CDispatchDriver word = Create("Word.Application");
    word.SetProperty(23, Variant::Bool(false));
    CDispatchDriver document = WordOpen(word, path);
    // Every conversion in a test writes the same out.txt, so each result is read before the next
    // call overwrites it.
    const std::string target = scratch / "out.txt";
    WordSaveAsText(document, target);
    // The same id on the application quits it, so every call works with a fresh instance.
    word.InvokeMethod(1105, {Ref(Variant::I2(0)), Ref(Variant::I2(0)), Ref(Variant::I2(0))});
    // A missing output file becomes the text <missing>, which fails the content checks instead of
    // throwing.
    return ReadWholeFile(target).value_or("<missing>");
  }

  // The error a Word open raises, or "" when it succeeds.
  std::string WordOpenError(const std::string& path) {
    CDispatchDriver word = Create("Word.Application");
    // Only a CDispatchError is caught; the check below makes sure the failure came from the server
    // rather than from the dispatch layer.
    try {
      WordOpen(word, path);
    } catch (const CDispatchError& error) {
      EXPECT_TRUE(error.isServerError);
      return error.exception.description;
    }
    return "";
  }

  ScratchFolder scratch;
  CAutomationRegistry registry;
};

// Each fixture converted through Word must contain its listed words, and every line, the last
// included, must end with CR LF.
TEST_F(ServersTest, WordConvertsEveryKindOfDocument) {
  Register(DefaultEnv());
  struct Case {
    const char* fixture;
    std::vector<std::string> words;
  };
  // Several words hold non-ASCII letters written as UTF-8 bytes, so they also check that such text
  // survives each reader.
  const Case cases[] = {
      {"sample.docx",
       {"zebracorn", "quokkaflux",
        "br\xC3\xBBl\xC3\xA9"
        "equark",
        "tablewombat"}},
      {"sample.doc", {"marmosetrix", "glimmerdune", "p\xC3\xA2t\xC3\xA9vortex", "cellotapir"}},
      {"short.doc",
       {"snailbeacon", "mothlantern",
        "cr\xC3\xAAp"
        "emarsh",
        "cellbadger"}},
      {"sample.rtf",
       {"pangolumen", "vexillotron",
        "gr\xC3\xB6\xC3\x9F"
        "enkauz",
        "cellmarten"}},
      {"sample.wpd", {"wombatrillo", "fjordquince", "caf\xC3\xA9"}},
      {"sample.pdf",
       {"lanternwhelk", "ospreyglint",
        "fa\xC3\xA7"
        "adequill",
        "cellheron"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::string text = WordToText(FixturePath(c.fixture));
    for (const std::string& word : c.words) EXPECT_THAT(text, HasSubstr(word));
    // Word's plain text: every line ends with CR LF.
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
      }
    }
    // The last two bytes must be CR LF, so the final line is terminated too.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  }
  // Plain text is taken as it is, a UTF-16 file with its byte-order mark too.
  EXPECT_EQ(WordToText(scratch.Write("plain.txt", "one\ntwo")), "one\r\ntwo\r\n");
  // Six bytes given with an explicit length, because the zero bytes would otherwise end the C
  // string early.
  EXPECT_EQ(WordToText(scratch.Write("wide.txt", std::string("\xFF\xFEh\0i\0", 6))), "hi\r\n");
}

// Each unreadable input must fail as a server error whose description names both the reason and
// the path.
TEST_F(ServersTest, WordOpenFailuresAreServerErrorsThatSayWhy) {
  Register(DefaultEnv());
  // 1 << 30 bytes of inflated zeros, which must be refused at the size limit rather than expanded.
  const std::string bomb = scratch.Write("bomb.docx", MakeZipBomb(1ull << 30));
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {FixturePath("truncated.docx"), "damaged ZIP package"},
      {FixturePath("password.docx"), "password-protected"},
      {bomb, "size limit"},
      {FixturePath("sample.xls"), "not a Word document"},
      {scratch / "missing.doc", "cannot find or open"},
      {scratch.Write("binary.bin", std::string("\x7F"
                                               "ELF\0\0\0",
                                               7)),
       "cannot read"},
      {scratch.Write("broken.doc",
                     std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, 'x')),
       "damaged compound document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string description = WordOpenError(c.path);
    EXPECT_THAT(description, HasSubstr(c.reason));
    EXPECT_THAT(description, HasSubstr(c.path));
  }
}

// Unknown member ids, wrong argument counts and types, and use after close or quit must all come
// back as COM status codes.
TEST_F(ServersTest, CallsOutsideTheObjectModelFailInComTerms) {
  // FakeEnv records every helper launch; the capture list is checked to be empty at the end.
  FakeEnv env;
  Register(env);
  const std::string text = scratch.Write("a.txt", "words");
  CDispatchDriver word = Create("Word.Application");

  // Maps a call to one status: server errors become kDispEException, errors from the dispatch
  // layer keep their own status, and success gives S_OK_.
  auto status = [](auto call) {
    try {
      call();
    } catch (const CDispatchError& error) {
      return error.isServerError ? kDispEException : error.status;
    }
    return S_OK_;
  };
  EXPECT_EQ(status([&] { word.GetProperty(999); }), kDispEMemberNotFound);
  EXPECT_EQ(status([&] { word.InvokeMethod(6, {}); }), kDispEMemberNotFound);  // a property
  // Property 23 takes a Boolean; a string is not converted and gives a type mismatch.
  EXPECT_EQ(status([&] { word.SetProperty(23, Variant::Bstr("yes")); }), kDispETypeMismatch);
  DispatchParams unnamed;
  unnamed.args.push_back(Variant::Bool(false));
  // Invoke is called directly here with one positional argument and no named one, and a property
  // put in that form is refused with a bad parameter count.
  EXPECT_EQ(word.Object()->Invoke(23, 0, InvokeKind::kPropertyPut, unnamed, nullptr, nullptr),
            kDispEBadParamCount);

  CDispatchDriver documents(word.GetProperty(6).object);
  EXPECT_EQ(status([&] { documents.InvokeMethod(15, {}); }), kDispEBadParamCount);
  // Zero arguments and 17 arguments both fall outside the count Open accepts; WordOpen's 12 are
  // accepted.
  EXPECT_EQ(
      status([&] { documents.InvokeMethod(15, std::vector<Variant>(17, Variant::Missing())); }),
      kDispEBadParamCount);
  // A number where the path belongs is a type mismatch.
  EXPECT_EQ(status([&] { documents.InvokeMethod(15, {Variant::I4(5)}); }), kDispETypeMismatch);
  EXPECT_EQ(
      status([&] {
        // A path followed by two strings: the third argument must be numeric.
        documents.InvokeMethod(15, {Variant::Bstr(text), Variant::Bstr("x"), Variant::Bstr("y")});
      }),
      kDispETypeMismatch);  // ReadOnly must be a number

  CDispatchDriver document = WordOpen(word, text);
  EXPECT_EQ(status([&] { document.InvokeMethod(102, {}); }), kDispEBadParamCount);
  EXPECT_EQ(status([&] {
              // SaveAs to format 0 is refused as a server error and leaves no file behind.
              document.InvokeMethod(102, {Variant::Bstr(scratch / "x.doc"), Variant::I4(0)});
            }),
            kDispEException);  // only plain text
  EXPECT_FALSE(FileExists(scratch / "x.doc"));
  // Close without arguments succeeds; after it, even a plain-text SaveAs fails.
  EXPECT_EQ(status([&] { document.InvokeMethod(1105, {}); }), S_OK_);
  EXPECT_EQ(status([&] { document.InvokeMethod(102, {Variant::Bstr(scratch / "y.txt")}); }),
            kDispEException);  // closed

  // WordBasic's DisableAutoMacros is found by name and called without arguments.
  CDispatchDriver wordBasic(word.GetProperty(1).object);
  int32_t id = 0;
  // Property 1 is the WordBasic object, whose methods are reached only by name, with 0x0400 passed
  // both to the lookup and to the call.
  EXPECT_EQ(wordBasic.Object()->GetIdsOfNames("DisableAutoMacros", 0x0400, &id), S_OK_);
  EXPECT_EQ(status([&] { wordBasic.InvokeMethod(id, {}, 0x0400); }), S_OK_);
  // Only names the object knows resolve, so FileOpen gives kDispEUnknownName.
  EXPECT_EQ(wordBasic.Object()->GetIdsOfNames("FileOpen", 0x0400, &id), kDispEUnknownName);

  // After Quit the instance is gone; a new one can be created.
  word.InvokeMethod(1105, {Ref(Variant::I2(0)), Ref(Variant::I2(0)), Ref(Variant::I2(0))});
  // After Quit, both the application and the Documents object fetched before it stop answering.
  EXPECT_NE(status([&] { word.GetProperty(6); }), S_OK_);
  EXPECT_NE(status([&] { documents.InvokeMethod(15, {Variant::Bstr(text)}); }), S_OK_);
  CDispatchDriver second = Create("Word.Application");
  EXPECT_EQ(status([&] { WordOpen(second, text); }), S_OK_);
  EXPECT_TRUE(env.captures.empty());  // plain text needs no helper
}

TEST_F(ServersTest, HelperProgramsGetThePathAsOneFileArgument) {
  // A relative path that starts with '-' gets "./" so a helper cannot mistake it for an option;
  // absolute paths, and characters a shell would treat specially, pass unchanged.
  EXPECT_EQ(DocumentPathArgument("-rf.doc"), "./-rf.doc");
  EXPECT_EQ(DocumentPathArgument("/docs/-rf.doc"), "/docs/-rf.doc");
  EXPECT_EQ(DocumentPathArgument("a b;$(x).doc"), "a b;$(x).doc");

  FakeEnv env;
  Register(env);
  // The file name starts with '-' and holds shell syntax, while its contents are the real .doc
  // fixture.
  const std::string doc = scratch.Write("-x $(id).doc", ReadFixture("sample.doc"));
  // antiword prints nothing (as for short documents): catdoc is asked next.
  env.onRunCapture = [](const LaunchRequest& request) -> Result<CaptureResult> {
    CaptureResult result;
    result.exitCode = 0;
    if (request.arguments[0] == "catdoc") result.output = "from catdoc\n";
    return result;
  };
  EXPECT_EQ(WordToText(doc), "from catdoc\r\n");
  // Exactly two launches, antiword first, each with the unchanged path as its last argument.
  ASSERT_EQ(env.captures.size(), 2u);
  EXPECT_EQ(env.captures[0].arguments,
            (std::vector<std::string>{"antiword", "-m", "UTF-8.txt", "-w", "0", doc}));
  EXPECT_EQ(env.captures[1].arguments,
            (std::vector<std::string>{"catdoc", "-d", "utf-8", "-w", doc}));
  EXPECT_TRUE(env.captures[0].hidden);

  // Neither program installed: the error says so.
  env.onRunCapture = [](const LaunchRequest&) -> Result<CaptureResult> {
    return Result<CaptureResult>::Error("No such file or directory");
  };
  std::string description = WordOpenError(doc);
  EXPECT_THAT(description, HasSubstr("antiword"));
  EXPECT_THAT(description, HasSubstr("catdoc"));
  EXPECT_THAT(description, HasSubstr("installed"));
}

TEST_F(ServersTest, HangingOrFloodingHelpersAreStopped) {
  namespace fs = std::filesystem;
  // Writes an executable shell script into the scratch folder and returns its path, to stand in
  // for a helper program.
  auto script = [&](const std::string& name, const std::string& body) {
    std::string path = scratch.Write(name, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
  };
  StandInServerOptions options;
  options.helperTimeoutMs = 300;
  options.helperOutputCap = 4096;
  // One script never finishes within the 300 ms timeout and the other prints without end, so the
  // server must stop each one and report which limit was hit.
  options.programs["wpd2text"] = script("hang", "exec sleep 30");
  options.programs["pdftotext"] = script("flood", "exec yes zebracorn");
  Register(DefaultEnv(), options);
  EXPECT_THAT(WordOpenError(FixturePath("sample.wpd")),
              HasSubstr("wpd2text did not finish within 300 ms"));
  EXPECT_THAT(WordOpenError(FixturePath("sample.pdf")),
              HasSubstr("pdftotext printed more than 4096 bytes"));
}

TEST_F(ServersTest, ExcelSavesEachWorksheetAsTabSeparatedText) {
  Register(DefaultEnv());
  CDispatchDriver excel = Create("Excel.Application");
  // Property 392 reports the version string, expected to be "16.0".
  excel.SetProperty(558, Variant::Bool(false));
  EXPECT_EQ(excel.GetProperty(392).text, "16.0");
  // Property 572 is the Workbooks collection; both generations of Open below are called on it.
  CDispatchDriver workbooks(excel.GetProperty(572).object);

  // The current generation's calls: Open 1923 with 15 arguments, SaveAs 1925 with 10.
  std::vector<Variant> open = {Variant::Bstr(FixturePath("chartsheet.xlsx")), Variant::I4(0),
                               Variant::I2(1)};
  // A path and two numbers, ten Missing arguments, then two more numbers make 15.
  for (int i = 0; i < 10; ++i) open.push_back(Variant::Missing());
  open.push_back(Variant::I4(1));
  open.push_back(Variant::I4(0));
  CDispatchDriver workbook(workbooks.InvokeMethod(1923, open).object);
  CDispatchDriver worksheets(workbook.GetProperty(494).object);
  // Property 118 counts worksheets only, so the workbook's chart sheet is left out and the count
  // is 2.
  ASSERT_EQ(worksheets.GetProperty(118).intValue, 2);  // the chart sheet is not a worksheet
  std::vector<std::string> texts;
  for (int i = 1; i <= 2; ++i) {
    // Method 170 picks a worksheet by its 1-based index; index 3 throws.
    CDispatchDriver sheet(worksheets.InvokeMethod(170, {Variant::I4(i)}).object);
    const std::string file = scratch / ("t." + std::to_string(i));
    // SaveAs with format 21 and 10 arguments writes tab-separated text with CR LF line ends.
    sheet.InvokeMethod(1925, {Variant::Bstr(file), Variant::I4(21), Variant::Bstr(""),
                              Variant::Bstr(""), Variant::I4(0), Variant::I4(0), Variant::I4(0),
                              Variant::I4(1), Variant::I4(1), Variant::I4(1)});
    texts.push_back(ReadWholeFile(file).value_or("<missing>"));
  }
  // The two tabs show that an empty cell between two values stays an empty field.
  EXPECT_THAT(texts[0], HasSubstr("okapiquill\t\t3.25\r\n"));
  EXPECT_THAT(texts[0], Not(HasSubstr("chartonlyword")));
  EXPECT_THAT(texts[0], Not(HasSubstr("phoneticnoise")));
  EXPECT_EQ(texts[1], "lemurtoast\tLEMURTOAST\r\n");
  EXPECT_THROW(worksheets.InvokeMethod(170, {Variant::I4(3)}), CDispatchError);
  workbook.InvokeMethod(277, {Variant::I4(0), Variant::I4(0), Variant::I4(0)});
  excel.InvokeMethod(302, {});

  // The Excel 97 calls: Open 682 with 13 arguments, SaveAs 284 with 9; .xls via xls2csv.
  CDispatchDriver legacy = Create("Excel.Application");
  CDispatchDriver legacyBooks(legacy.GetProperty(572).object);
  std::vector<Variant> legacyOpen = {Variant::Bstr(FixturePath("sample.xls")), Variant::I4(0),
                                     Variant::I2(1), Variant::Missing(), Variant::Bstr("")};
  // A path, two numbers, a Missing, an empty string and eight more Missing arguments make 13.
  for (int i = 0; i < 8; ++i) legacyOpen.push_back(Variant::Missing());
  CDispatchDriver xls(legacyBooks.InvokeMethod(682, legacyOpen).object);
  CDispatchDriver xlsSheets(xls.GetProperty(494).object);
  ASSERT_EQ(xlsSheets.GetProperty(118).intValue, 2);
  for (int i = 1; i <= 2; ++i) {
    CDispatchDriver sheet(xlsSheets.InvokeMethod(170, {Variant::I4(i)}).object);
    // Format -4158 with 9 arguments gives the same tab-separated output as the newer call.
    sheet.InvokeMethod(
        284, {Variant::Bstr(scratch / ("x." + std::to_string(i))), Variant::I4(-4158),
              Variant::Bstr(""), Variant::Bstr(""), Variant::I4(0), Variant::I4(0), Variant::I4(0),
              Variant::I4(1), Variant::I4(1)});
  }
  EXPECT_EQ(ReadWholeFile(scratch / "x.1").value_or(""), "Name\tCount\r\nnarwhalpine\t42\r\n");
  // Non-ASCII text read from the .xls through xls2csv comes out as UTF-8.
  EXPECT_EQ(ReadWholeFile(scratch / "x.2").value_or(""), "yakbarometer\tZ\xC3\xBCrich\t7.5\r\n");

  // A workbook it cannot read is a server error.
  try {
    // A one-argument Open of a damaged package must fail as a server error that gives the ZIP
    // reason.
    legacyBooks.InvokeMethod(682, {Variant::Bstr(FixturePath("truncated.docx"))});
    ADD_FAILURE() << "opened a damaged file";
  } catch (const CDispatchError& error) {
    EXPECT_TRUE(error.isServerError);
    EXPECT_THAT(error.exception.description, HasSubstr("damaged ZIP package"));
  }
}

TEST_F(ServersTest, PowerPointSavesAnRtfOutlineThatWordReadsBack) {
  Register(DefaultEnv());
  struct Case {
    const char* fixture;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"sample.ppt",
       {"kestrelmoon", "axolotlprism", "gibbonquartz", "puffinledger", "ocelotharbor", "lynxmeadow",
        "walrusfable", "condorpixel", "jackalvapor"}},
      {"sample.pptx",
       {"heronvelvet", "caracalnimbus", "dingoember", "ferretsaga", "bisonglyph", "vicunarelic",
        "quetzalforge", "mantagrove", "civetbanner"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    CDispatchDriver powerPoint = Create("Powerpoint.Application");
    // Property 2001 is the Presentations collection; method 2004 opens a file with four arguments.
    CDispatchDriver presentations(powerPoint.GetProperty(2001).object);
    CDispatchDriver presentation(
        presentations
            .InvokeMethod(2004, {Variant::Bstr(FixturePath(c.fixture)), Variant::I4(1),
                                 Variant::I4(0), Variant::I4(0)})
            .object);
    const std::string rtf = scratch / (std::string(c.fixture) + ".rtf");
    // Method 2036 saves with format 6 to the .rtf path that is read back below.
    presentation.InvokeMethod(2036, {Variant::Bstr(rtf), Variant::I4(6), Variant::I4(0)});
    presentation.InvokeMethod(2039, {});
    powerPoint.InvokeMethod(2021, {});

    std::string text = WordToText(rtf);
    // Each word is searched for from the position of the one before, so the words must appear in
    // the listed order.
    size_t at = 0;
    for (const std::string& word : c.words) {  // in slide order: title, body, notes
      size_t found = text.find(word, at);
      ASSERT_NE(found, std::string::npos) << word << " in " << text;
      at = found;
    }
    EXPECT_THAT(text, HasSubstr("Second point, na\xC3\xAFve and {braced} \\ back\r\n"));
  }
}

}  // namespace
}  // namespace quillory
