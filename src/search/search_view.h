#pragma once
// What the Search page's logic asks of its window: the query box and the
// index box (with its "Index" label). The Qt window implements it; tests
// fake it. Called on the user-interface thread only.

#include <string>
#include <vector>

namespace quillory {

class ISearchView {
 public:
  virtual ~ISearchView() = default;

  // The query box (control 1018): its whole text, unchanged.
  virtual std::string QueryText() = 0;
  virtual void SetQueryText(const std::string& text) = 0;

  // The index box (control 1019) and its label (1020) are shown together.
  virtual bool IsIndexBoxVisible() = 0;
  virtual void ShowIndexBox(bool visible) = 0;
  // Appends the names in this order (the box never re-sorts them).
  virtual void AddIndexNames(const std::vector<std::string>& names) = 0;
  // Selects entry `index` (0-based).
  virtual void SelectIndexEntry(int index) = 0;
  // The text of the selected entry; empty when none is selected.
  virtual std::string SelectedIndexText() = 0;
};

}  // namespace quillory
