/*
 * Sorts a folder's entries into files and subfolders for the indexing walk, tells which document
 * kinds a lower-cased path belongs to, counts the folders a walk enters, and deletes the files of
 * a folder tree. CountFolders goes through ListFolderForWalk, so a folder link skipped there is
 * neither counted nor descended. DeleteFolderFiles lists folders itself instead.
 */
#include "indexing/folder_walk.h"

#include "indexing/text_types.h"
#include "platform/command_line.h"
#include "platform/file_system.h"

namespace quillory {

namespace {

constexpr std::string_view kAllFilesPattern = "/*.*";

bool EndsWithAny(std::string_view text, std::initializer_list<std::string_view> endings) {
  for (std::string_view ending : endings)
    if (EndsWith(text, ending)) return true;
  return false;
}

}  // namespace

std::optional<FolderListing> ListFolderForWalk(const std::string& folder) {
  std::optional<std::vector<FolderEntry>> entries = ListFolder(folder);
  if (!entries) return std::nullopt;
  FolderListing listing;
  for (const FolderEntry& entry : *entries) {
    std::string path = JoinPath(folder, entry.name);
    if (entry.isDirectory) {
      listing.subfolders.push_back(std::move(path));
    } else if (entry.isSymlink && IsDirectory(path)) {
      // A link to a folder is neither walked nor a document: following it
      // could lead back up the tree and never end.
      continue;
    } else {
      listing.files.push_back(std::move(path));
    }
  }
  return listing;
}

DocumentKinds ClassifyDocument(std::string_view lowerCasedPath, const DocumentOptions& options,
                               const std::vector<std::string>& textTypes) {
  DocumentKinds kinds;
  // Each kind is an exact ending test, so "x.docx.bak" matches none, and a converted kind is false
  // whenever its option is off.
  kinds.word = options.indexDoc && EndsWithAny(lowerCasedPath, {".doc", ".docx", ".wpd", ".rtf"});
  kinds.excel = options.indexXls && EndsWithAny(lowerCasedPath, {".xls", ".xlsx"});
  kinds.pdf = options.indexPdf && EndsWith(lowerCasedPath, ".pdf");
  kinds.powerPoint = options.indexPpt && EndsWithAny(lowerCasedPath, {".ppt", ".pptx"});
  kinds.plainText = IsPlainTextName(lowerCasedPath, textTypes);
  return kinds;
}

void CountFolders(const std::string& folder, int& count) {
  // This runs before the listing, so a missing folder or a plain file still adds 1.
  ++count;
  std::optional<FolderListing> listing = ListFolderForWalk(folder);
  if (!listing) return;
  for (const std::string& subfolder : listing->subfolders) CountFolders(subfolder, count);
}

bool DeleteFolderFiles(const std::string& pattern, bool recurse) {
  std::string folder = pattern;
  if (EndsWith(folder, kAllFilesPattern)) folder.resize(folder.size() - kAllFilesPattern.size());
  std::optional<std::vector<FolderEntry>> entries = ListFolder(folder);
  if (!entries) return false;
  for (const FolderEntry& entry : *entries) {
    if (!entry.isDirectory) DeleteFile(JoinPath(folder, entry.name));
  }
  if (!recurse) return true;
  // The folder is listed again after the deletions, so the subfolder pass sees it as it is now.
  entries = ListFolder(folder);
  if (!entries) return false;
  for (const FolderEntry& entry : *entries) {
    if (entry.isDirectory)
      DeleteFolderFiles(JoinPath(folder, entry.name) + std::string(kAllFilesPattern), true);
  }
  return true;
}

}  // namespace quillory
