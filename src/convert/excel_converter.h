#pragma once
// The Excel conversion: every worksheet of a workbook is saved as a text file
// of its own (target + ".1" to target + ".n") by the "Excel.Application"
// automation server, then the sheet files are joined into target
// (JoinSheetFiles).
//
// Two converters serve two generations of Excel's object model, told apart by
// the number at the start of Application.Version: CLegacyExcelConverter up to
// 9.9, CExcelConverter from 9.9 on. Each answers 2 when the installed Excel
// belongs to the other one; the indexing pass asks the legacy one first.
//
// Each call starts its own Excel instance and is done with it before
// returning. Results: 1 the target was written, 0 failed (the reason is in
// the activity log), 2 the other converter's Excel. Nothing is thrown.
// One thread at a time; env and registry are borrowed for the object's life.

#include <cstdint>
#include <string>

#include "platform/automation.h"
#include "platform/env.h"

namespace quillory {

namespace excel {
inline constexpr int32_t kDispidVisible = 558;
inline constexpr int32_t kDispidVersion = 392;
inline constexpr int32_t kDispidQuit = 302;
inline constexpr int32_t kDispidWorkbooks = 572;
inline constexpr int32_t kDispidLegacyOpen = 682;
inline constexpr int32_t kDispidOpen = 1923;
inline constexpr int32_t kDispidWorksheets = 494;
inline constexpr int32_t kDispidCount = 118;
inline constexpr int32_t kDispidItem = 170;
inline constexpr int32_t kDispidLegacySaveAs = 284;
inline constexpr int32_t kDispidSaveAs = 1925;
inline constexpr int32_t kDispidClose = 277;
inline constexpr int32_t kFormatCurrentPlatformText = -4158;  // xlCurrentPlatformText
inline constexpr int32_t kFormatTextMsDos = 21;               // xlTextMSDOS
// The version between the two generations of the object model.
inline constexpr double kGenerationBoundary = 9.9;

// The leading decimal number of a version text, in single precision as Excel's
// callers always took it ("9.0 SR-1" gives 9; no number gives 0).
float ParseVersionNumber(const std::string& text);
// Target + "." + index, the name of one sheet file.
std::string SheetFileName(const std::string& target, unsigned index);
}  // namespace excel

// Excel up to version 9.9 (Excel 2000 and older).
class CLegacyExcelConverter {
 public:
  // Makes the per-user copy of tovrane.ini in user mode; reads nothing from it.
  CLegacyExcelConverter(Env& env, CAutomationRegistry& registry);
  int SaveWorkbookAsText(const std::string& source, const std::string& target);
  const std::string& UserFamilySettingsPath() const { return m_strUserFamilySettingsPath; }

 private:
  Env& m_env;
  CAutomationRegistry& m_registry;
  std::string m_strUserFamilySettingsPath;
};

// Excel from version 9.9 on. Sheet files 2 to n stay beside the target.
class CExcelConverter {
 public:
  CExcelConverter(Env& env, CAutomationRegistry& registry);
  int SaveWorkbookAsText(const std::string& source, const std::string& target);

 private:
  Env& m_env;
  CAutomationRegistry& m_registry;
};

}  // namespace quillory
