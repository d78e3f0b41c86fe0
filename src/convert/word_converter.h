#pragma once
// CWordConverter: turns documents that Word can open (Word, WordPerfect, RTF,
// PDF without extracted text, the PowerPoint RTF outlines) into plain-text
// files by driving the "Word.Application" automation server.
//
// One Word instance is kept across conversions and replaced after
// ConversionsPerInstance() conversions, or at once after a failed one.
// Failures are written to the activity log and answered with 0; nothing is
// thrown out of the two-argument SaveDocumentAsText or QuitWord.
//
// The indexing pass owns one converter for a whole pass; one thread at a time.
// env and registry are borrowed for the converter's lifetime.

#include <cstdint>
#include <string>

#include "platform/automation.h"
#include "platform/env.h"

namespace quillory {

class CWordConverter {
 public:
  // Word's members, by dispatch identifier.
  static constexpr int32_t kDispidVisible = 23;
  static constexpr int32_t kDispidDisplayAlerts = 94;
  static constexpr int32_t kDispidWordBasic = 1;
  static constexpr int32_t kDispidDocuments = 6;
  static constexpr int32_t kDispidOpen = 15;
  static constexpr int32_t kDispidSaveAs = 102;
  static constexpr int32_t kDispidClose = 1105;
  static constexpr int32_t kDispidQuit = 1105;
  static constexpr int32_t kWordBasicLocale = 0x0400;
  static constexpr const char* kDummyPassword = "~5^3=9~";
  static constexpr int64_t kPauseBeforeSaveMs = 500;
  static constexpr int32_t kFormatText = 2;  // wdFormatText

  // Makes the per-user copy of tovrane.ini in user mode, then reads "Debug"
  // and [Brevold] "Conversions Per Instance of Word" from the installed
  // tovrane.ini.
  CWordConverter(Env& env, CAutomationRegistry& registry);
  ~CWordConverter();  // QuitWord()
  CWordConverter(const CWordConverter&) = delete;
  CWordConverter& operator=(const CWordConverter&) = delete;

  // Saves source as plain text at target (whatever target's name ends in),
  // creating a Word instance when none is held. 1 when saved, 0 otherwise.
  int SaveDocumentAsText(const std::string& source, const std::string& target);
  // One conversion with the given live instance; never creates or quits one.
  // Errors outside the open and save calls are thrown as CDispatchError.
  int SaveDocumentAsText(const std::string& source, const std::string& target,
                         CDispatchDriver& wordApp);
  // Quits and releases the live instance, if any.
  void QuitWord();

  // The recycle limit; an indexing pass sets its own before converting.
  int32_t ConversionsPerInstance() const { return m_nConversionsPerInstance; }
  void SetConversionsPerInstance(int32_t limit) { m_nConversionsPerInstance = limit; }
  // Conversions made with the live instance; 0 when none is held.
  int32_t CurrentConversion() const { return m_nCurrentConversion; }
  bool IsDebug() const { return m_bDebug; }
  // The per-user tovrane.ini made at construction (empty when not in user mode).
  const std::string& UserFamilySettingsPath() const { return m_strUserFamilySettingsPath; }

 private:
  // Application.Quit with three 16-bit zeros, then release; the instance is
  // gone afterwards even when the quit fails (then failureLine is logged).
  void QuitInstance(const std::string& failureLine);

  Env& m_env;
  CAutomationRegistry& m_registry;
  std::string m_strUserFamilySettingsPath;
  bool m_bDebug = false;
  int32_t m_nConversionsPerInstance = 10;
  CDispatchDriver m_wordApp;
  int32_t m_nCurrentConversion = 0;
};

}  // namespace quillory
