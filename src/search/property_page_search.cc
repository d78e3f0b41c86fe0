/*
 * Carries out the Search page's actions over an Env and an optional view. The constructor fixes
 * the data root, makes its folders and reads the index list once. OnInitDialog puts that list in
 * the view, and OnSearch and SearchFromCommandLine both delete the old results page, then go
 * through RunSearch, which runs the searcher and hands the output to PublishResults. The view is
 * checked for null in each handler that touches it.
 */
#include "search/property_page_search.h"

#include "env/folders.h"
#include "env/program_runner.h"
#include "platform/command_line.h"
#include "platform/file_system.h"
#include "search/index_list.h"
#include "search/results_page.h"
#include "search/search_run.h"

namespace quillory {

CPropertyPageSearch::CPropertyPageSearch(Env& env, ISearchView* view)
    : m_env(env), m_pView(view), m_strDataRoot(GetDataRoot(env, GetInstallRoot(env))) {
  // With parents: on Linux the documents folder that DataRoot defaults to
  // may not exist yet.
  CreateFolders(m_strDataRoot + "Quillory");
  CreateFolders(m_strDataRoot + "Quillory/res");
  // The return value is ignored. A list that ended early keeps its first entries, and a failed
  // read leaves both lists empty, which keeps the index box hidden.
  LoadIndexList(GetIndexListPath(m_strDataRoot), m_lstIndexNames, m_lstIndexFolders);
}

void CPropertyPageSearch::OnInitDialog() {
  // With the box hidden, OnSearch sees IsIndexBoxVisible as false and searches the local index.
  if (!m_pView || m_lstIndexNames.empty()) return;
  m_pView->ShowIndexBox(true);
  m_pView->AddIndexNames(m_lstIndexNames);
  // Selecting entry 0 means SelectedIndexText has a name whenever the box is visible.
  m_pView->SelectIndexEntry(0);
}

void CPropertyPageSearch::OnAnd() {
  if (m_pView) m_pView->SetQueryText(m_pView->QueryText() + " AND ");
}

void CPropertyPageSearch::OnOr() {
  if (m_pView) m_pView->SetQueryText(m_pView->QueryText() + " OR ");
}

void CPropertyPageSearch::OnPhrase() { m_env.ShowMessage(kPhraseHelpMessage, MessageBoxKind::kOk); }

void CPropertyPageSearch::OnSearch() {
  if (!m_pView) return;
  // The images are copied before the local-index check, so a refused search still copies them.
  CopyResultImages(m_env);
  // The local index is required whatever index is chosen.
  if (!HasLocalIndex(m_strDataRoot)) {
    m_env.ShowMessage(kBuildIndexFirstMessage, MessageBoxKind::kOk);
    return;
  }
  DeleteFile(GetResultsPath(m_env));
  const std::string query = m_pView->QueryText();
  // A hidden box gives an empty name. The tests show that this, like a "local" entry, resolves to
  // the data root, while another entry resolves to its folder plus "Quillory/res".
  const std::string chosenName =
      m_pView->IsIndexBoxVisible() ? ToLower(m_pView->SelectedIndexText()) : std::string();
  const std::string root =
      ChooseSearchRoot(m_strDataRoot, chosenName, m_lstIndexNames, m_lstIndexFolders);
  RunSearch(BuildSearchCommand(m_env, query), GetSearchWorkingFolder(root), "", true);
}

void CPropertyPageSearch::OnHelp() { OpenHelpPage(m_env); }

Status CPropertyPageSearch::RunSearch(const std::string& commandLine,
                                      const std::string& workingFolder,
                                      const std::string& outputFile, bool openPage) {
  // RunAndWait's result is ignored: a searcher that never starts still yields a published page
  // built from the templates alone. The Status returned comes only from PublishResults.
  RunAndWait(m_env, commandLine, workingFolder, kSearcherTimeoutMs);
  return PublishResults(m_env, outputFile, openPage);
}

Status CPropertyPageSearch::SearchFromCommandLine(const std::string& query,
                                                  const std::string& outputFile, bool openPage) {
  if (!HasLocalIndex(m_strDataRoot)) {
    m_env.ShowMessage(kBuildIndexFirstMessage, MessageBoxKind::kOk);
    return Status::Error(std::string(kBuildIndexFirstMessage));
  }
  DeleteFile(GetResultsPath(m_env));
  // The index list plays no part here: the data root is always searched, and no images are copied.
  return RunSearch(BuildSearchCommand(m_env, query), GetSearchWorkingFolder(m_strDataRoot),
                   outputFile, openPage);
}

void OpenHelpPage(Env& env) {
  LaunchProgram(env,
                std::string(kOpenDocumentCommand) + GetInstallRoot(env) + "Quillory/readme.html",
                nullptr, true);
}

}  // namespace quillory
