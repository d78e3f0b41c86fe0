#pragma once
// The index list, DataRoot + "Quillory/res/indices.xml": the indexes a user
// may choose on the Search page, each a display name and the root folder
// under which another installation keeps its index. The name "local" (any
// letter case) stands for this installation's own index. The program only
// reads the file.
//
// Reading rules: the root element's children in document order are the
// entries; an entry's first attribute is its name, its second its root
// folder (element and attribute names play no part). A child that is not an
// element (a comment, a processing instruction, text that is not blank)
// ends the reading; so does a third attribute, and that entry is not added.
// Entries read before such an end stay. A missing, unreadable or ill-formed
// file gives an empty list. Pure functions over files; safe from any thread.

#include <string>
#include <vector>

namespace quillory {

// DataRoot + "Quillory/res/indices.xml".
std::string GetIndexListPath(const std::string& dataRoot);

// Fills both lists (emptied first). False when the reading failed or ended
// early; the lists then hold what was read before that point.
bool LoadIndexList(const std::string& path, std::vector<std::string>& names,
                   std::vector<std::string>& folders);

// True when the name stands for the local index: "local" in any letter case.
bool IsLocalIndexName(const std::string& name);

// Whether this installation offers indexing: the list is empty or names the
// local index. Start-up adds the Index (and Scheduler) tab only then.
bool IndexListIncludesLocalIndex(const std::vector<std::string>& names);

}  // namespace quillory
