#include "convert/excel_converter.h"

#include <cctype>
#include <charconv>
#include <exception>
#include <functional>

#include "convert/dispatch_helpers.h"
#include "convert/sheet_join.h"
#include "env/activity_log.h"
#include "env/folders.h"
#include "platform/file_system.h"

namespace quillory {

namespace excel {

float ParseVersionNumber(const std::string& text) {
  size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  bool isNegative = false;
  if (start < text.size() && (text[start] == '+' || text[start] == '-')) {
    isNegative = text[start] == '-';
    ++start;
  }
  float value = 0;
  std::from_chars_result parsed =
      std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (parsed.ec != std::errc()) return 0;
  return isNegative ? -value : value;
}

std::string SheetFileName(const std::string& target, unsigned index) {
  return target + "." + std::to_string(index);
}

}  // namespace excel

namespace {

using namespace excel;

constexpr const char* kProgId = "Excel.Application";

float VersionOf(const Variant& version) {
  if (version.type == VarType::kBstr) return ParseVersionNumber(version.text);
  if (version.type == VarType::kI2 || version.type == VarType::kI4) {
    return static_cast<float>(version.intValue);
  }
  return 0;
}

std::vector<Variant> OpenArguments(bool isLegacy, const std::string& source) {
  std::vector<Variant> args = {
      Variant::Bstr(source),
      Variant::I4(0),      // UpdateLinks
      Variant::I2(1),      // ReadOnly
      Variant::Missing(),  // Format
      // Password: the legacy generation gets an empty one, so a protected
      // workbook fails instead of asking.
      isLegacy ? Variant::Bstr("") : Variant::Missing(),
  };
  // WriteResPassword, IgnoreReadOnlyRecommended, Origin, Delimiter, Editable,
  // Notify, Converter, AddToMru.
  args.insert(args.end(), 8, Variant::Missing());
  if (!isLegacy) {
    args.push_back(Variant::I4(1));  // Local
    args.push_back(Variant::I4(0));  // CorruptLoad
  }
  return args;
}

std::vector<Variant> SaveArguments(bool isLegacy, const std::string& sheetFile) {
  std::vector<Variant> args = {
      Variant::Bstr(sheetFile),
      Variant::I4(isLegacy ? kFormatCurrentPlatformText : kFormatTextMsDos),
      Variant::Bstr(""),  // Password
      Variant::Bstr(""),  // WriteResPassword
      Variant::I4(0),     // ReadOnlyRecommended
      Variant::I4(0),     // CreateBackup
      Variant::I4(0),     // AddToMru
      Variant::I4(1),     // TextCodepage
      Variant::I4(1),     // TextVisualLayout
  };
  if (!isLegacy) args.push_back(Variant::I4(1));  // Local
  return args;
}

// One workbook with a live Excel instance. Errors of the unguarded calls are
// thrown as CDispatchError. quit calls Application.Quit.
// Quits Excel; a server error is logged and answers false, any other
// failure goes on to the caller's handler.
bool QuitExcel(Env& env, const std::function<void()>& quit, const std::string& source) {
  try {
    quit();
  } catch (const CDispatchError& error) {
    if (!error.isServerError) throw;
    WriteLog(env, "Failed to close Excel: " + source);
    return false;
  }
  return true;
}

int ConvertWithExcel(Env& env, CDispatchDriver& app, bool isLegacy, const std::string& source,
                     const std::string& target, const std::function<void()>& quit) {
  app.SetProperty(kDispidVisible, Variant::Bool(false));

  const float version = VersionOf(app.GetProperty(kDispidVersion));
  const bool isOtherGeneration =
      isLegacy ? version > kGenerationBoundary : version < kGenerationBoundary;
  if (isOtherGeneration) return QuitExcel(env, quit, source) ? 2 : 0;

  CDispatchDriver workbooks(ObjectOf(app.GetProperty(kDispidWorkbooks)));
  CDispatchDriver workbook;
  try {
    workbook.Attach(ObjectOf(workbooks.InvokeMethod(isLegacy ? kDispidLegacyOpen : kDispidOpen,
                                                    OpenArguments(isLegacy, source))));
  } catch (const CDispatchError& error) {
    // The current generation handles only the server's own refusal here.
    if (!isLegacy && !error.isServerError) throw;
    WriteLog(env, "Failed to open Excel document: " + source);
    workbooks.Release();
    if (isLegacy) quit();
    return 0;
  }

  CDispatchDriver worksheets(ObjectOf(workbook.GetProperty(kDispidWorksheets)));
  const int32_t count = IntegerOf(worksheets.GetProperty(kDispidCount));
  const unsigned sheetCount = count > 0 ? static_cast<unsigned>(count) : 0;

  for (unsigned i = 1; i <= sheetCount; ++i) {
    CDispatchDriver worksheet(ObjectOf(
        GetIndexedProperty(worksheets, kDispidItem, {Variant::I4(static_cast<int32_t>(i))})));
    const std::string sheetFile = SheetFileName(target, i);
    // Older Excel asks before replacing a file; a leftover of an earlier call
    // must not stop the save.
    if (isLegacy) DeleteFile(sheetFile);
    try {
      worksheet.InvokeMethod(isLegacy ? kDispidLegacySaveAs : kDispidSaveAs,
                             SaveArguments(isLegacy, sheetFile));
    } catch (const CDispatchError& error) {
      if (!error.isServerError) throw;
      WriteLog(env, "Failed to save Excel document: " + source);
      worksheet.Release();
      worksheets.Release();
      workbook.Release();
      workbooks.Release();
      if (!isLegacy) quit();
      return 0;
    }
    worksheet.Release();
  }

  worksheets.Release();
  workbook.InvokeMethod(kDispidClose, {Variant::I4(0), Variant::I4(0), Variant::I4(0)});
  workbook.Release();
  workbooks.Release();

  if (!QuitExcel(env, quit, source)) return 0;
  app.Release();

  // The legacy generation leaves only the target; the current one keeps the
  // sheet files 2 to n, as it always did.
  return JoinSheetFiles(env, target, sheetCount, /*deleteParts=*/isLegacy);
}

int SaveWorkbook(Env& env, const CAutomationRegistry& registry, bool isLegacy,
                 const std::string& source, const std::string& target) {
  CDispatchDriver app;
  switch (CreateServer(registry, kProgId, app)) {
    case CreateResult::kNotCreated:
      WriteLog(env, "Failed to open Excel Application1");
      return 0;
    case CreateResult::kServerError:
      WriteLog(env, "Failed to open Excel Application2");
      return 0;
    case CreateResult::kCreated:
      break;
  }

  bool isQuitCalled = false;
  const std::function<void()> quit = [&app, &isQuitCalled] {
    isQuitCalled = true;
    app.InvokeMethod(kDispidQuit, {});
  };
  try {
    return ConvertWithExcel(env, app, isLegacy, source, target, quit);
  } catch (const CDispatchError&) {
  } catch (const std::exception&) {
  }
  // A call the conversion does not expect to fail did: the workbook is lost,
  // and Excel is quit unless that was the call that failed.
  WriteLog(env, "Unhandled exception in SaveWorkbookAsText: " + source);
  if (!isQuitCalled) {
    try {
      app.InvokeMethod(kDispidQuit, {});
    } catch (const CDispatchError&) {
    }
  }
  return 0;
}

}  // namespace

CLegacyExcelConverter::CLegacyExcelConverter(Env& env, CAutomationRegistry& registry)
    : m_env(env), m_registry(registry) {
  if (IsUserMode(env)) m_strUserFamilySettingsPath = GetUserFamilySettingsPath(env);
}

int CLegacyExcelConverter::SaveWorkbookAsText(const std::string& source,
                                              const std::string& target) {
  return SaveWorkbook(m_env, m_registry, /*isLegacy=*/true, source, target);
}

CExcelConverter::CExcelConverter(Env& env, CAutomationRegistry& registry)
    : m_env(env), m_registry(registry) {}

int CExcelConverter::SaveWorkbookAsText(const std::string& source, const std::string& target) {
  return SaveWorkbook(m_env, m_registry, /*isLegacy=*/false, source, target);
}

}  // namespace quillory
