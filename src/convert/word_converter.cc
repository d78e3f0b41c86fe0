/*
 * Turns a document into a text file through a Word automation instance that is kept across calls.
 * The public SaveDocumentAsText creates the instance when m_nCurrentConversion is 0 and lets the
 * private overload do the work. It then counts the conversion and quits through QuitInstance after
 * a failure or once the count reaches m_nConversionsPerInstance. The overload silences alerts,
 * turns off auto macros, opens the document, pauses, saves the document in the text format and
 * closes it. The destructor quits a live instance; the debug flag and the per-instance limit are
 * read once, in the constructor.
 */
#include "convert/word_converter.h"

#include <cstdio>
#include <exception>
#include <limits>

#include "convert/dispatch_helpers.h"
#include "env/activity_log.h"
#include "env/folders.h"
#include "env/settings.h"

namespace quillory {

namespace {

constexpr const char* kProgId = "Word.Application";

// Three by-reference copies of one value, the argument list that both Close and Quit are given.
std::vector<Variant> ByRefZeros(Variant zero) { return {zero.ByRef(), zero.ByRef(), zero.ByRef()}; }

// Clamps to the int32_t range: 5000000000 becomes 2147483647, and anything below the minimum
// becomes the minimum.
int32_t ToInt32(long long value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

CWordConverter::CWordConverter(Env& env, CAutomationRegistry& registry)
    : m_env(env), m_registry(registry) {
  if (IsUserMode(env)) m_strUserFamilySettingsPath = GetUserFamilySettingsPath(env);
  // Always the installed file: the per-user copy only serves other programs
  // of the family.
  const std::string installed = GetInstalledFamilySettingsPath(GetInstallRoot(env));
  m_bDebug = ReadSettingNumber(installed, settings::kDebug) != 0;
  // A limit of 0 or below quits Word after every conversion, since the count is at least 1 once
  // incremented.
  m_nConversionsPerInstance =
      ToInt32(ReadSettingNumber(installed, settings::kBrevoldConversionsPerInstance));
}

CWordConverter::~CWordConverter() { QuitWord(); }

int CWordConverter::SaveDocumentAsText(const std::string& source, const std::string& target) {
  if (m_bDebug) {
    char counts[128];
    std::snprintf(counts, sizeof counts, "%u, current conversions per instance of word = %u",
                  static_cast<unsigned>(m_nCurrentConversion),
                  static_cast<unsigned>(m_nConversionsPerInstance));
    WriteLog(m_env, "Entered SaveDocumentAsText: " + source + "m_nCurrentConversion = " + counts);
  }

  // Between calls, a count of 0 means no live instance: either none was created yet or one was
  // just quit.
  if (m_nCurrentConversion == 0) {
    switch (CreateServer(m_registry, kProgId, m_wordApp)) {
      case CreateResult::kNotCreated:
        WriteLog(m_env, "SaveDocumentAsText: failed to created Word.Application Dispatch1");
        return 0;
      case CreateResult::kServerError:
        WriteLog(m_env, "SaveDocumentAsText: failed to created Word.Application Dispatch2");
        return 0;
      case CreateResult::kCreated:
        break;
    }
    try {
      // Done once per instance, right after creation.
      m_wordApp.SetProperty(kDispidVisible, Variant::Bool(false));
    } catch (const CDispatchError&) {
      // An instance that does not answer its first call is not given the
      // document; it goes as after a failed conversion.
      WriteLog(m_env, "Unhandled exception in SaveDocumentAsText: " + source);
      QuitInstance("Failed to quit Word: " + source);
      return 0;
    }
  }

  int result = 0;
  try {
    result = SaveDocumentAsText(source, target, m_wordApp);
  } catch (const CDispatchError&) {
    WriteLog(m_env, "Unhandled exception in SaveDocumentAsText: " + source);
    result = 0;
  } catch (const std::exception&) {
    WriteLog(m_env, "Unhandled exception in SaveDocumentAsText: " + source);
    result = 0;
  }

  // The counter stops at the int32_t maximum. A failed conversion is counted too, though the quit
  // below resets the count.
  if (m_nCurrentConversion < std::numeric_limits<int32_t>::max()) ++m_nCurrentConversion;
  // With a limit of 40, the 40th call raises the count to 40 and quits, and the 41st creates a new
  // instance.
  if (result == 0 || m_nCurrentConversion >= m_nConversionsPerInstance) {
    QuitInstance("Failed to quit Word: " + source);
  }
  return result;
}

int CWordConverter::SaveDocumentAsText(const std::string& source, const std::string& target,
                                       CDispatchDriver& wordApp) {
  if (m_bDebug) WriteLog(m_env, "Entered SaveDocumentAsText with wordapp: " + source);

  wordApp.SetProperty(kDispidDisplayAlerts, Variant::I4(0));  // wdAlertsNone

  {
    // Keeps a document's auto macros from running while it is open. Both
    // answers are ignored: an older Word without the call still converts.
    std::shared_ptr<IDispatchObject> wordBasic = ObjectOf(wordApp.GetProperty(kDispidWordBasic));
    int32_t dispid = 0;
    // DisableAutoMacros is looked up by name, and the call runs only when the lookup succeeds.
    if (!Failed(wordBasic->GetIdsOfNames("DisableAutoMacros", kWordBasicLocale, &dispid))) {
      DispatchParams noArguments;
      Variant ignoredResult;
      ExceptionInfo ignoredException;
      wordBasic->Invoke(dispid, kWordBasicLocale, InvokeKind::kMethod, noArguments, &ignoredResult,
                        &ignoredException);
    }
  }

  CDispatchDriver documents(ObjectOf(wordApp.GetProperty(kDispidDocuments)));

  if (m_bDebug) {
    WriteLog(m_env, "SaveDocumentAsText with wordapp. About to open document: " + source);
  }

  // The dummy password makes Word refuse a protected document with an error
  // instead of asking for its password.
  const Variant missing = Variant::Missing().ByRef();
  const Variant password = Variant::Bstr(kDummyPassword).ByRef();
  CDispatchDriver document;
  try {
    // Arguments go by reference in position order, with a by-reference missing value for each one
    // not set.
    document.Attach(ObjectOf(documents.InvokeMethod(kDispidOpen, {
                                                                     Variant::Bstr(source).ByRef(),
                                                                     missing,  // ConfirmConversions
                                                                     Variant::I2(1).ByRef(),
                                                                     missing,  // AddToRecentFiles
                                                                     password, password,
                                                                     missing,  // Revert
                                                                     password, password,
                                                                     missing,  // Format
                                                                     missing,  // Encoding
                                                                     missing,  // Visible
                                                                 })));
  } catch (const CDispatchError&) {
    documents.Release();
    WriteLog(m_env, "Failed to open doc in SaveDocumentAsText: " + source);
    return 0;
  }

  // The pause goes through the environment, so a fake environment can skip it.
  m_env.Sleep(kPauseBeforeSaveMs);

  if (m_bDebug) {
    WriteLog(m_env, "SaveDocumentAsText with wordapp. About to saveas document: " + source);
  }

  const Variant zero = Variant::I4(0).ByRef();
  const Variant empty = Variant::Bstr("").ByRef();
  try {
    document.InvokeMethod(kDispidSaveAs,
                          {
                              Variant::Bstr(target).ByRef(), Variant::I4(kFormatText).ByRef(),
                              zero,   // LockComments
                              empty,  // Password
                              zero,   // AddToRecentFiles
                              empty,  // WritePassword
                              zero,   // ReadOnlyRecommended
                              zero,   // EmbedTrueTypeFonts
                              zero,   // SaveNativePictureFormat
                              zero,   // SaveFormsData
                              zero,   // SaveAsAOCELetter
                          });
  } catch (const CDispatchError&) {
    // Logged before the close, so a close that fails too cannot hide why.
    WriteLog(m_env, "Failed document.SaveAs in SaveDocumentAsText: " + source);
    // A Close that throws here reaches the public method's handler, which logs it and quits the
    // instance.
    document.InvokeMethod(kDispidClose, ByRefZeros(Variant::I4(0)));
    document.Release();
    documents.Release();
    return 0;
  }

  // If Close throws after a good save, the result is still 0 and the instance is quit, although
  // SaveAs has already returned.
  document.InvokeMethod(kDispidClose, ByRefZeros(Variant::I4(0)));
  document.Release();
  documents.Release();
  return 1;
}

void CWordConverter::QuitWord() {
  // A count of 0 means nothing is live, so a destructor that runs after a quit does not call Quit
  // again.
  if (m_nCurrentConversion != 0) QuitInstance("Failed to quit Word in QuitWord");
}

void CWordConverter::QuitInstance(const std::string& failureLine) {
  try {
    m_wordApp.InvokeMethod(kDispidQuit, ByRefZeros(Variant::I2(0)));
  } catch (const CDispatchError&) {
    // The instance is dropped all the same: the next conversion starts anew.
    WriteLog(m_env, failureLine);
  }
  // Release and reset happen whether or not Quit threw, so the next conversion always creates a
  // fresh instance.
  m_wordApp.Release();
  m_nCurrentConversion = 0;
}

}  // namespace quillory
