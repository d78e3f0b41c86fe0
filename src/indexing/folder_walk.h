#pragma once
// The rules every folder walk of the indexing pass shares: which entries of a
// folder are files and which are subfolders to descend into, the document
// kind a file name stands for, the folder count behind the progress bar, and
// the removal of a folder's files (the old index before a new one).
//
// Symbolic links to folders are never descended into, so a link that leads
// back up the tree cannot make a walk endless; a link to a file is a file.
// Every subfolder is walked, hidden ones and names ending with a dot included.
// Free functions over real folders; safe from any thread; nothing here
// reports errors (a folder that cannot be listed has no entries).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// One listed folder, split the way the walk uses it. Names are as listed.
struct FolderListing {
  std::vector<std::string> files;       // full paths, listing order
  std::vector<std::string> subfolders;  // full paths, listing order
};

// Lists folder; nullopt when it does not exist, is not a folder or cannot be
// read (the walk of that folder then does nothing at all).
std::optional<FolderListing> ListFolderForWalk(const std::string& folder);

// The document-kind switches of the Index page, one per converted kind.
struct DocumentOptions {
  bool indexDoc = false;
  bool indexXls = false;
  bool indexPdf = false;
  bool indexPpt = false;
};

// Which kinds a file belongs to, each already filtered by its option. The
// answers are independent: a name may be of no kind, or of a converted kind
// and plain text at once.
struct DocumentKinds {
  bool word = false;
  bool excel = false;
  bool pdf = false;
  bool powerPoint = false;
  bool plainText = false;
};

// lowerCasedPath is the file's path lower-cased (ToLower); endings are
// compared exactly on it. textTypes are the textfiletypes.txt entries.
DocumentKinds ClassifyDocument(std::string_view lowerCasedPath, const DocumentOptions& options,
                               const std::vector<std::string>& textTypes);

// Adds to count the number of folders a walk from folder enters: the folder
// itself (also when it cannot be listed) and, recursively, its subfolders.
void CountFolders(const std::string& folder, int& count);

// pattern is a folder followed by "/*.*". Deletes every file of that folder
// (files that cannot be deleted stay), and with recurse the files of every
// subfolder, depth first. Folders are never removed. False when the folder
// cannot be listed, true otherwise (also for an empty folder).
bool DeleteFolderFiles(const std::string& pattern, bool recurse);

}  // namespace quillory
