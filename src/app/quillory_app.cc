/*
 * Runs the program in one of three modes. InitInstance starts the component runtime, reads the
 * install root and, only for an empty command line, launches the splash and pauses. It then hands
 * control to the mode ChooseRunMode picks. Each mode reports its outcome only through m_nExitCode,
 * which main returns. The command-line search takes a named lock shared with other instances, cuts
 * the query and output file from the text and hands them to CPropertyPageSearch. The window mode
 * only prints a note and records a failure.
 */
#include "app/quillory_app.h"

#include <iostream>

#include "app/command_line_modes.h"
#include "env/folders.h"
#include "env/program_runner.h"
#include "env/settings.h"
#include "indexing/property_sheet_index.h"
#include "indexing/unattended_pass.h"
#include "platform/command_line.h"
#include "search/property_page_search.h"
#include "search/search_run.h"

namespace quillory {

namespace {
// 180000 ms is three minutes: how long a command-line search waits for another instance to give up
// the named lock.
constexpr int64_t kSearchLockWaitMs = 180000;
// The pause after launching the splash, in milliseconds; the tests expect exactly 500.
constexpr int64_t kSplashPauseMs = 500;
}  // namespace

CQuilloryApp::CQuilloryApp(Env& env, CAutomationRegistry& registry)
    : m_env(env), m_registry(registry) {}

CQuilloryApp::~CQuilloryApp() = default;

bool CQuilloryApp::InitInstance(const std::string& commandLine) {
  // Nothing else can run without the component runtime, so the message is shown, the exit code is
  // set to failure and neither the splash nor any mode is started.
  if (!m_env.InitializeComponentRuntime()) {
    m_env.ShowMessage(kOleInitFailedMessage, MessageBoxKind::kOk);
    m_nExitCode = kExitFailed;
    return false;
  }
  // The splash path is appended straight to this root; the tests show it already ends in a
  // separator (TOVRANE_PATH ".../install" gives ".../install/Quillory/splash").
  m_strInstallRoot = GetInstallRoot(m_env);

  if (commandLine.empty()) {
    // The splash program is optional: a missing one costs nothing but the pause.
    ProcessInformation splash;
    // The path is quoted so that an install root with spaces stays a single argument.
    LaunchProgram(m_env, QuoteArgument(m_strInstallRoot + "Quillory/splash"), &splash, false);
    m_env.Sleep(kSplashPauseMs);
  }

  switch (ChooseRunMode(commandLine)) {
    case RunMode::kWindow:
      RunWindowMode();
      break;
    case RunMode::kUnattendedIndexing:
      RunUnattendedIndexing();
      break;
    case RunMode::kCommandLineSearch:
      RunCommandLineSearch(commandLine);
      break;
  }
  return false;
}

bool CQuilloryApp::TriggerSearch() {
  // Does nothing when no Search page is attached, but still answers true.
  if (m_pSearchPage) m_pSearchPage->OnSearch();
  return true;
}

void CQuilloryApp::RunCommandLineSearch(const std::string& commandLine) {
  std::unique_ptr<NamedLock> lock;
  // When IsWindows9x reports true, no lock is taken at all. The "Global\" prefix puts the mutex in
  // the namespace shared by all sessions, so instances in different sessions still serialize.
  if (!m_env.IsWindows9x()) {
    lock = m_env.CreateNamedLock(m_env.IsWindows2000OrLater() ? "Global\\QuilloryString Mutex"
                                                              : "QuilloryString Mutex");
    // After the time-out the search runs all the same, unowned.
    if (lock) lock->Wait(kSearchLockWaitMs);
  }
  CommandLineSearch cut = CutCommandLineSearch(commandLine);
  if (!cut.hasMarkers) {
    std::cerr << "quillory: nothing searched: the command line needs Query=\"...\" "
                 "Output_File=\"...\"\n";
    m_nExitCode = kExitNothingSearched;
    return;  // the lock, if taken, is held until the process ends
  }
  CPropertyPageSearch page(m_env);
  // Writes to the output file without opening the page, because no window exists in this mode.
  Status searched = page.SearchFromCommandLine(cut.query, cut.outputFile, /*openPage=*/false);
  if (!searched.ok()) {
    // The missing index has already been told through the message box.
    if (searched.message() != kBuildIndexFirstMessage)
      std::cerr << "quillory: " << searched.message() << "\n";
    m_nExitCode = kExitNothingSearched;
  }
  // Reached after a search whether it succeeded or failed; only the no-markers path above returns
  // while still holding the lock.
  if (lock) lock->Release();
}

void CQuilloryApp::RunUnattendedIndexing() {
  // The page borrows the same registry the converters create their servers from.
  CPropertySheetIndex page(m_env, m_registry);
  RunUnattendedPass(page);
}

void CQuilloryApp::RunWindowMode() {
  std::cerr << "quillory: the window is not part of this build; use -i to index or "
               "'Query=\"...\" Output_File=\"...\"' to search\n";
  m_nExitCode = kExitFailed;
}

}  // namespace quillory
