/*
 * Converts one presentation to an RTF file by driving a fresh PowerPoint automation instance.
 * SavePresentationAsRtf creates the server and handles anything thrown. ConvertWithPowerPoint
 * walks Application, Presentations and Presentation through Open, SaveAs and Close. The two share
 * the isQuitCalled flag: ConvertWithPowerPoint sets it before each of its quits, so the outer
 * handler quits only when no quit was tried.
 */
#include "convert/powerpoint_converter.h"

#include <exception>

#include "convert/dispatch_helpers.h"
#include "env/activity_log.h"
#include "env/folders.h"

namespace quillory {

namespace {
constexpr const char* kProgId = "Powerpoint.Application";
}  // namespace

CPowerPointConverter::CPowerPointConverter(Env& env, CAutomationRegistry& registry)
    : m_env(env), m_registry(registry) {
  if (IsUserMode(env)) m_strUserFamilySettingsPath = GetUserFamilySettingsPath(env);
}

int CPowerPointConverter::SavePresentationAsRtf(const std::string& source,
                                                const std::string& target) {
  CDispatchDriver app;
  if (CreateServer(m_registry, kProgId, app) != CreateResult::kCreated) {
    m_env.ShowMessage("Failed to open PowerPoint Application", MessageBoxKind::kOk);
    return 0;
  }

  bool isQuitCalled = false;
  try {
    // A SaveAs or Close that throws leaves here with isQuitCalled still false, so the handler
    // below quits the instance once.
    return ConvertWithPowerPoint(app, source, target, isQuitCalled);
  } catch (const CDispatchError&) {
  } catch (const std::exception&) {
  }
  // A call the conversion does not expect to fail did: no RTF file for this
  // presentation, and PowerPoint is quit unless that was the call that failed.
  WriteLog(m_env, "Unhandled exception in SavePresentationAsRtf: " + source);
  if (!isQuitCalled) {
    try {
      app.InvokeMethod(kDispidQuit, {});
    } catch (const CDispatchError&) {
    }
  }
  return 0;
}

int CPowerPointConverter::ConvertWithPowerPoint(CDispatchDriver& app, const std::string& source,
                                                const std::string& target, bool& isQuitCalled) {
  CDispatchDriver presentations(ObjectOf(app.GetProperty(kDispidPresentations)));
  CDispatchDriver presentation;
  try {
    // ReadOnly is 1. An Open that throws is an expected outcome and returns 0 without logging.
    presentation.Attach(ObjectOf(presentations.InvokeMethod(
        kDispidOpen, {Variant::Bstr(source), Variant::I4(1) /*ReadOnly*/,
                      Variant::I4(0) /*Untitled*/, Variant::I4(0) /*WithWindow*/})));
  } catch (const CDispatchError&) {
    presentations.Release();
    isQuitCalled = true;
    // A quit that throws here goes to the caller's handler, which logs it but does not quit again.
    app.InvokeMethod(kDispidQuit, {});
    return 0;
  }

  presentation.InvokeMethod(kDispidSaveAs, {Variant::Bstr(target), Variant::I4(kFormatRtf),
                                            Variant::I4(0) /*EmbedTrueTypeFonts*/});
  presentation.InvokeMethod(kDispidClose, {});

  // Both objects are released before Quit, the order the tests check.
  presentation.Release();
  presentations.Release();
  isQuitCalled = true;
  try {
    app.InvokeMethod(kDispidQuit, {});
  } catch (const CDispatchError&) {
    // The RTF file is saved and closed; only the instance misbehaved.
    WriteLog(m_env, "Failed to close PowerPoint: " + source);
  }
  app.Release();
  return 1;
}

}  // namespace quillory
