/*
 * Unit tests for CPowerPointConverter against a fake automation server. The fixture registers a
 * factory that builds Application, Presentations and Presentation objects. Each case drives the
 * converter and then checks the server's call trace, the message boxes and the log lines. When a
 * case sets openAnswer, saveAnswer or quitAnswer, that answer replaces the default Open, SaveAs or
 * Quit behaviour.
 */
#include "convert/powerpoint_converter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "convert/converter_test_support.h"
#include "platform/file_system.h"

namespace quillory {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr InvokeKind kGet = InvokeKind::kPropertyGet;
constexpr InvokeKind kCall = InvokeKind::kMethod;
using C = CPowerPointConverter;

// A fake PowerPoint whose save writes a small RTF file at the target.
class PowerPointConverterTest : public ConverterTest {
 protected:
  PowerPointConverterTest() {
    // The factory runs when the converter creates the server, so an openAnswer that a case sets
    // after construction still takes effect.
    server.Register(registry, "Powerpoint.Application", [this](FakeAutomationServer& s) {
      auto app = s.NewObject("Application");
      auto presentations = s.NewObject("Presentations");
      auto presentation = s.NewObject("Presentation");
      app->On(C::kDispidPresentations, kGet, FakeResponse::Yield(presentations));
      presentations->On(C::kDispidOpen, kCall,
                        openAnswer ? *openAnswer : FakeResponse::Yield(presentation));
      // SaveAs reads saveAnswer at call time; when it is unset, SaveAs writes the fixed RTF text
      // to the path in its first argument.
      presentation->On(C::kDispidSaveAs, kCall, [this](const DispatchParams& params) {
        if (saveAnswer) return *saveAnswer;
        WriteWholeFile(params.args.at(0).text, "{\\rtf1 slide text}");
        return FakeResponse::Ok();
      });
      if (quitAnswer) app->On(C::kDispidQuit, kCall, *quitAnswer);
      return app;
    });
  }

 public:  // the knobs the cases set
  std::optional<FakeResponse> openAnswer;
  std::optional<FakeResponse> saveAnswer;
  std::optional<FakeResponse> quitAnswer;
};

TEST_F(PowerPointConverterTest, SavesAsRtfWithTheExactCalls) {
  const std::string source = scratch.Path() + "/Talks/Launch Plan.PPT";
  const std::string target = Temp("Launch Plan.PPT.rtf");
  CPowerPointConverter converter(env, registry);
  EXPECT_EQ(converter.SavePresentationAsRtf(source, target), 1);
  // The exact order is Open with ReadOnly 1, SaveAs with format 6, Close, both releases, then Quit
  // and the Application release.
  EXPECT_THAT(
      server.Trace(),
      ElementsAre("create Powerpoint.Application", "Application get 2001 ()",
                  "Presentations call 2004 (BSTR \"" + source + "\", I4 1, I4 0, I4 0)",
                  "Presentation call 2036 (BSTR \"" + target + "\", I4 6, I4 0)",
                  "Presentation call 2039 ()", "release Presentation", "release Presentations",
                  "Application call 2021 ()", "release Application"));
  EXPECT_EQ(ReadText(target), "{\\rtf1 slide text}");
  EXPECT_THAT(env.messages, IsEmpty());
  EXPECT_THAT(LogLines(), IsEmpty());
}

TEST_F(PowerPointConverterTest, MissingServerShowsTheMessageBoxEveryTime) {
  // Each creation failure gets its own converter, shows the same message box and writes no log
  // line.
  for (CreateFailure failure : {CreateFailure::kStatus, CreateFailure::kServerError}) {
    env.messages.clear();
    server.FailNextCreate(failure);
    CPowerPointConverter converter(env, registry);
    EXPECT_EQ(converter.SavePresentationAsRtf(Temp("a.ppt"), Temp("a.ppt.rtf")), 0);
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].text, "Failed to open PowerPoint Application");
    EXPECT_EQ(env.messages[0].kind, MessageBoxKind::kOk);
  }
  EXPECT_FALSE(FileExists(Temp("a.ppt.rtf")));
  EXPECT_THAT(LogLines(), IsEmpty());
}

TEST_F(PowerPointConverterTest, UnopenablePresentationQuitsSilently) {
  for (FakeResponse failure : {FakeResponse::ServerError("damaged"), FakeResponse::FailStatus()}) {
    openAnswer = failure;
    // Clears the trace so that each loop looks only at its own calls.
    server.ClearCalls();
    CPowerPointConverter converter(env, registry);
    EXPECT_EQ(converter.SavePresentationAsRtf(Temp("bad.pptx"), Temp("bad.pptx.rtf")), 0);
    const std::vector<std::string> trace = server.Trace();
    // Only the tail is checked: after a failed Open, Presentations is released and PowerPoint
    // quit, with nothing logged.
    EXPECT_THAT(
        std::vector<std::string>(trace.end() - 3, trace.end()),
        ElementsAre("release Presentations", "Application call 2021 ()", "release Application"));
  }
  EXPECT_FALSE(FileExists(Temp("bad.pptx.rtf")));
  EXPECT_THAT(env.messages, IsEmpty());
  EXPECT_THAT(LogLines(), IsEmpty());
}

// Failures of the calls the conversion expects to succeed: result 0,
// PowerPoint quit once, the reason logged. A quit that fails after a good
// save keeps the result 1.
TEST_F(PowerPointConverterTest, UnexpectedFailuresAreLoggedAndPowerPointQuit) {
  const std::string source = Temp("s.ppt");
  saveAnswer = FakeResponse::ServerError("disk full");
  EXPECT_EQ(CPowerPointConverter(env, registry).SavePresentationAsRtf(source, Temp("s.rtf")), 0);
  // The failed SaveAs leaves isQuitCalled false, so the outer handler makes the single Quit.
  // Outstanding 0 shows every object was released anyway.
  EXPECT_EQ(server.InvokesOf("Application", C::kDispidQuit).size(), 1u);
  EXPECT_EQ(server.Outstanding(), 0);

  saveAnswer.reset();
  quitAnswer = FakeResponse::FailStatus();
  server.ClearCalls();
  // A failing Quit after a good save is caught inside ConvertWithPowerPoint, so the result stays 1
  // and Quit is not retried.
  EXPECT_EQ(CPowerPointConverter(env, registry).SavePresentationAsRtf(source, Temp("s.rtf")), 1);
  EXPECT_EQ(server.InvokesOf("Application", C::kDispidQuit).size(), 1u);
  EXPECT_EQ(server.Outstanding(), 0);
  EXPECT_THAT(LogLines(), ElementsAre("Unhandled exception in SavePresentationAsRtf: " + source,
                                      "Failed to close PowerPoint: " + source));
}

}  // namespace
}  // namespace quillory
