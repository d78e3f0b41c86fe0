#pragma once
// The Search page's logic: the index list it reads when it is built, the
// handlers of its buttons (And, Or, Phrase, Search, Help) and the
// command-line search. The page's window is a separate Qt view (ISearchView)
// created when the tab is first shown; without one (view null) the object
// serves the command-line mode and the handlers that need the boxes do
// nothing.
//
// Owned by start-up; borrows env and the view, which must outlive it. Used
// on one thread (the user-interface thread, or the start-up thread in the
// command-line mode). Failures are handled inside, as message boxes where the
// user must know (no local index), silently otherwise.

#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/status.h"
#include "search/search_view.h"

namespace quillory {

inline constexpr std::string_view kPhraseHelpMessage =
    "In order to search on a phrase place the terms between quotation marks. Example: "
    "\"hello world\"";

class CPropertyPageSearch {
 public:
  // Creates DataRoot + "Quillory" and DataRoot + "Quillory/res" and reads the
  // index list; the lists do not change afterwards.
  explicit CPropertyPageSearch(Env& env, ISearchView* view = nullptr);

  // The index list: display names and root folders, parallel, in file order.
  const std::vector<std::string>& IndexNames() const { return m_lstIndexNames; }
  const std::vector<std::string>& IndexFolders() const { return m_lstIndexFolders; }

  // The window has been created: shows and fills the index box when the list
  // has entries, selecting the first.
  void OnInitDialog();

  void OnAnd();     // appends " AND " to the query
  void OnOr();      // appends " OR " to the query
  void OnPhrase();  // explains phrases; the query is not changed
  // Copies the page images, refuses without a local index, then searches the
  // chosen index and opens the results page.
  void OnSearch();
  void OnHelp();  // opens the readme page

  // Starts the searcher in workingFolder, waits for it (kSearcherTimeoutMs),
  // then publishes the page (PublishResults). The Status is the page's.
  Status RunSearch(const std::string& commandLine, const std::string& workingFolder,
                   const std::string& outputFile, bool openPage);

  // The command-line mode: searches the local index and leaves the page in
  // outputFile (at the results path when it is empty). An error when nothing
  // was searched (no local index: the message box is shown as well) or the
  // page did not reach the output file; its message is a one-line reason.
  Status SearchFromCommandLine(const std::string& query, const std::string& outputFile,
                               bool openPage);

 private:
  Env& m_env;
  ISearchView* m_pView;
  std::string m_strDataRoot;
  std::vector<std::string> m_lstIndexNames;
  std::vector<std::string> m_lstIndexFolders;
};

// Opens InstallRoot + "Quillory/readme.html" with the desktop's opener. The
// Help buttons of the Index and Scheduler pages call it too.
void OpenHelpPage(Env& env);

}  // namespace quillory
