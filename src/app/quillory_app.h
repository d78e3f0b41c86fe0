#pragma once
// The application object: start-up, the choice of the run mode, the mode's
// run and the teardown. One per process, used on the main thread.

#include <memory>
#include <string>

#include "platform/automation.h"
#include "platform/env.h"

namespace quillory {

class CPropertyPageSearch;

// String 100 of the resources.
inline constexpr std::string_view kOleInitFailedMessage =
    "OLE initialization failed.  Make sure that the OLE libraries are the correct version.";
// String 102: the main window's caption.
inline constexpr std::string_view kMainWindowCaption = "Quillory - a Marrowby product";

inline constexpr int kExitOk = 0;
inline constexpr int kExitNothingSearched = 1;
inline constexpr int kExitFailed = 2;

class CQuilloryApp {
 public:
  // env and registry are borrowed for the life of the object.
  CQuilloryApp(Env& env, CAutomationRegistry& registry);
  ~CQuilloryApp();

  // Runs the mode the command-line text asks for, to its end. Returns false,
  // always: the program ends after it. ExitCode() tells how it went.
  bool InitInstance(const std::string& commandLine);
  int ExitCode() const { return m_nExitCode; }

  // Enter in the query box: searches on the window's Search page, if any.
  bool TriggerSearch();

  CPropertyPageSearch* m_pSearchPage = nullptr;

 private:
  void RunCommandLineSearch(const std::string& commandLine);
  void RunUnattendedIndexing();
  void RunWindowMode();

  Env& m_env;
  CAutomationRegistry& m_registry;
  std::string m_strInstallRoot;
  int m_nExitCode = kExitOk;
};

}  // namespace quillory
