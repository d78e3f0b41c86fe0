#pragma once
// Real file and folder operations, in the shape the program uses them. Paths
// are byte strings with '/' as separator; nothing here changes their case.
// All functions are safe to call from several threads. Failures are answered
// with false / nullopt / empty, never with an exception.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

struct FileStatus {
  bool isDirectory = false;
  uint64_t size = 0;
  int64_t modifiedSeconds = 0;  // seconds since 1970-01-01 UTC
};

// One entry of a folder listing. Entries come in the order the file system
// yields them; "." and ".." are never listed.
struct FolderEntry {
  std::string name;
  bool isDirectory = false;  // a symbolic link is never a directory here
  bool isSymlink = false;
};

bool FileExists(const std::string& path);   // any kind of entry (no link following)
bool IsDirectory(const std::string& path);  // follows links
std::optional<FileStatus> GetFileStatus(const std::string& path);  // follows links

// Whole contents; nullopt when the file cannot be opened or read.
// maxBytes caps what is read (the rest is ignored).
std::optional<std::string> ReadWholeFile(const std::string& path, uint64_t maxBytes = UINT64_MAX);
// Creates or truncates the file and writes data. False on any failure.
bool WriteWholeFile(const std::string& path, std::string_view data);
// Writes a temporary file beside path, then renames it over path: readers see
// the old or the new contents, never a half-written file. kSync also puts the
// data on disk before the rename (survives a system crash); kNoSync is for
// files that are cheap to make again and written often.
enum class FileSync { kSync, kNoSync };
bool WriteFileAtomically(const std::string& path, std::string_view data,
                         FileSync sync = FileSync::kSync);

bool CreateFolder(const std::string& path);   // one level; false when it exists or fails
bool CreateFolders(const std::string& path);  // with parents
bool DeleteFile(const std::string& path);     // files and links only
// Copies contents (overwriting the target when overwrite is true).
bool CopyFile(const std::string& from, const std::string& to, bool overwrite);
// Renames without ever replacing an existing target. False when the target
// exists or the move fails.
bool MoveFileNoReplace(const std::string& from, const std::string& to);

// Writes everything cached for the file system that holds path to disk.
bool SyncFileSystemOf(const std::string& path);

// Lists a folder; nullopt when it cannot be opened or is not a folder.
std::optional<std::vector<FolderEntry>> ListFolder(const std::string& path);

// Joins a folder and a name with exactly one '/'.
std::string JoinPath(std::string_view folder, std::string_view name);

}  // namespace quillory
