/*
 * Thin wrappers over POSIX calls for files and folders, each reporting failure as false or an
 * empty optional rather than an errno. Writes go through WriteAll, which loops over partial
 * writes. WriteFileAtomically writes a uniquely named temporary beside the target and renames it
 * over the target, so readers see either the old or the new contents.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace quillory {

namespace {

// write may take fewer bytes than asked, so the loop drops what was written and tries again,
// retrying on EINTR too.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// "a" gives ".", "/a" gives "/" and "/a/b" gives "/a".
std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st;
  // lstat, so a dangling symbolic link counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<FileStatus> GetFileStatus(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  FileStatus status;
  status.isDirectory = S_ISDIR(st.st_mode);
  status.size = static_cast<uint64_t>(st.st_size);
  // Whole seconds only; the nanosecond part is dropped.
  status.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  return status;
}

std::optional<std::string> ReadWholeFile(const std::string& path, uint64_t maxBytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string data;
  // Only regular files with a positive size reserve, since special files report 0; the reserve
  // never exceeds maxBytes.
  if (S_ISREG(st.st_mode) && st.st_size > 0)
    data.reserve(
        static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), maxBytes)));
  char buffer[65536];
  while (data.size() < maxBytes) {
    // Longer files are cut at maxBytes: with maxBytes 100000 the reads ask for 65536 and then
    // 34464 bytes, and the loop ends.
    size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, maxBytes - data.size()));
    ssize_t got = ::read(fd, buffer, want);
    // A read error discards everything read so far.
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    data.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return data;
}

bool WriteWholeFile(const std::string& path, std::string_view data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data);
  // close may report a failed delayed write, so its error counts as failure.
  if (::close(fd) != 0) ok = false;
  return ok;
}

bool WriteFileAtomically(const std::string& path, std::string_view data, FileSync sync) {
  // Together with the pid, the counter gives each call a distinct temporary name, and O_EXCL
  // refuses a name that already exists.
  static std::atomic<unsigned> counter{0};
  // The temporary file lies beside the target so that the rename stays in one
  // file system and replaces the target in one step.
  std::string temporary =
      path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data);
  if (ok && sync == FileSync::kSync && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  // Keep the mode of the file we replace, so a user's permissions survive.
  struct stat st;
  // A target that does not exist yet ends up with the temporary's mode, 0666 less the umask.
  if (ok && ::stat(path.c_str(), &st) == 0) ::chmod(temporary.c_str(), st.st_mode & 07777);
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) ok = false;
  // On any failure the temporary is removed and the target keeps its old contents.
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

bool CreateFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

bool CreateFolders(const std::string& path) {
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  std::string parent = ParentOf(path);
  // Parents are created first, the recursion stopping at "." or "/". For a/b/c with none existing,
  // a is made, then a/b, then a/b/c.
  if (parent != path && parent != "." && parent != "/" && !IsDirectory(parent)) {
    CreateFolders(parent);
  }
  // IsDirectory covers a folder created by someone else between the check and mkdir.
  return ::mkdir(path.c_str(), 0777) == 0 || IsDirectory(path);
}

bool DeleteFile(const std::string& path) {
  struct stat st;
  // lstat, so a symbolic link itself is removed, never its target; folders are refused.
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool CopyFile(const std::string& from, const std::string& to, bool overwrite) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (in < 0) return false;
  struct stat st;
  if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(in);
    return false;
  }
  // Without overwrite, O_EXCL fails when the target exists. The copy gets 0666 less the umask, not
  // the source's mode.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (overwrite ? O_TRUNC : O_EXCL);
  int out = ::open(to.c_str(), flags, 0666);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buffer[65536];
  while (true) {
    ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (got == 0) break;
    if (!WriteAll(out, std::string_view(buffer, static_cast<size_t>(got)))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  if (::close(out) != 0) ok = false;
  return ok;
}

bool MoveFileNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only EINVAL and ENOSYS, meaning the flag is unsupported, lead to the fallback.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: a hard link fails on an existing
  // target, which keeps the no-replace promise.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

bool SyncFileSystemOf(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  // syncfs flushes the whole file system that holds path, not only that file.
  bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
}

std::optional<std::vector<FolderEntry>> ListFolder(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return std::nullopt;
  std::vector<FolderEntry> entries;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry item;
    item.name = std::string(name);
    unsigned char type = entry->d_type;
    // When d_type is unknown, fstatat without following links fills it in, and any type other than
    // folder or link counts as regular. If fstatat fails, neither flag is set.
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode))
          type = DT_DIR;
        else if (S_ISLNK(st.st_mode))
          type = DT_LNK;
        else
          type = DT_REG;
      }
    }
    item.isDirectory = type == DT_DIR;
    item.isSymlink = type == DT_LNK;
    entries.push_back(std::move(item));
  }
  ::closedir(dir);
  return entries;
}

// ("a", "/b") and ("a/", "b") both give "a/b"; an empty folder yields the name without its leading
// slashes.
std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string result(folder);
  if (!result.empty() && result.back() != '/') result.push_back('/');
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  result.append(name);
  return result;
}

}  // namespace quillory
