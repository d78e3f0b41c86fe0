#pragma once
// CPowerPointConverter: saves a presentation as an RTF file through the
// "Powerpoint.Application" automation server; the Word conversion then turns
// that RTF file into the text that is indexed.
//
// Each call starts its own PowerPoint instance and quits it before returning.
// A missing server is reported in a message box (Env::ShowMessage); a
// presentation PowerPoint cannot open gives 0 silently. Nothing is thrown.
// One thread at a time; env and registry are borrowed for the object's life.

#include <cstdint>
#include <string>

#include "platform/automation.h"
#include "platform/env.h"

namespace quillory {

class CPowerPointConverter {
 public:
  static constexpr int32_t kDispidPresentations = 2001;
  static constexpr int32_t kDispidOpen = 2004;
  static constexpr int32_t kDispidSaveAs = 2036;
  static constexpr int32_t kDispidClose = 2039;
  static constexpr int32_t kDispidQuit = 2021;
  static constexpr int32_t kFormatRtf = 6;  // ppSaveAsRTF

  // Makes the per-user copy of tovrane.ini in user mode; reads nothing from it.
  CPowerPointConverter(Env& env, CAutomationRegistry& registry);

  // Writes the RTF file at target. 1 when the save and close succeeded, else 0.
  int SavePresentationAsRtf(const std::string& source, const std::string& target);

  const std::string& UserFamilySettingsPath() const { return m_strUserFamilySettingsPath; }

 private:
  int ConvertWithPowerPoint(CDispatchDriver& app, const std::string& source,
                            const std::string& target, bool& isQuitCalled);

  Env& m_env;
  CAutomationRegistry& m_registry;
  std::string m_strUserFamilySettingsPath;
};

}  // namespace quillory
