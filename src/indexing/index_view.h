#pragma once
// IIndexView: what the Index page object asks of its window (the Qt page
// implements it; tests fake it). The page works without one (headless).
//
// The check-box and list-box calls come from the user-interface thread. The
// progress calls (button 1006, status text 1012, progress bar 1013) come from
// the thread of the indexing pass, which is a worker thread in the window
// mode: an implementation hands them to its user-interface thread and does
// not wait for a reply.

#include <optional>
#include <string>
#include <vector>

namespace quillory {

// The five check boxes of the page.
struct IndexCheckBoxes {
  bool isBuildNewIndex = false;  // 1011 "Create New Index"
  bool isIndexPdf = false;       // 1014
  bool isIndexDoc = false;       // 1015
  bool isIndexPpt = false;       // 1016
  bool isIndexXls = false;       // 1017
};

class IIndexView {
 public:
  virtual ~IIndexView() = default;

  virtual IndexCheckBoxes ReadCheckBoxes() = 0;
  virtual void ShowCheckBoxes(const IndexCheckBoxes& boxes) = 0;

  // List box 1021.
  virtual std::vector<std::string> FolderListEntries() = 0;
  virtual void AddFolderListEntry(const std::string& folder) = 0;
  virtual void ClearFolderList() = 0;

  // The folder browser with the prompt "Please select a folder:", file-system
  // folders only. Empty when the user cancels or picks no file-system folder.
  virtual std::string ChooseFolder() = 0;

  // From the indexing pass.
  virtual void SetIndexButtonEnabled(bool isEnabled) = 0;   // 1006
  virtual void SetStatusText(const std::string& text) = 0;  // 1012, redrawn at once
  virtual void SetProgressRange(int lower, int upper) = 0;  // 1013, 16-bit values
  virtual void SetProgressStep(int step) = 0;
  virtual void SetProgressPosition(int position) = 0;
  virtual void StepProgress() = 0;
};

}  // namespace quillory
