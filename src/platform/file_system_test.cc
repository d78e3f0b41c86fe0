/*
 * Checks the file_system.h functions against a real scratch folder: atomic replacement, moves that
 * never replace, listings that contain links, copies, capped reads, nested folder creation, path
 * joining and syncing.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "testing/fake_env.h"

namespace quillory {
namespace {

TEST(FileSystem, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
  ScratchFolder scratch;
  const std::string file = scratch / "register";
  ASSERT_TRUE(WriteFileAtomically(file, "first"));
  ASSERT_TRUE(WriteFileAtomically(file, "second"));
  EXPECT_EQ(*ReadWholeFile(file), "second");
  // Exactly one entry shows that the temporary file written beside the target was renamed over it
  // and not left behind.
  EXPECT_EQ(ListFolder(scratch.Path())->size(), 1u);
  // The parent folder does not exist, and the atomic write does not create it, so the write fails.
  EXPECT_FALSE(WriteFileAtomically(scratch / "missing/file", "x"));
}

TEST(FileSystem, MoveNeverReplacesAnExistingTarget) {
  ScratchFolder scratch;
  const std::string from = scratch.Write("from", "new");
  const std::string to = scratch.Write("to", "old");
  // A refused move must leave both files as they were: the target keeps its old contents and the
  // source stays.
  EXPECT_FALSE(MoveFileNoReplace(from, to));
  EXPECT_EQ(*ReadWholeFile(to), "old");
  EXPECT_TRUE(FileExists(from));
  ASSERT_TRUE(DeleteFile(to));
  EXPECT_TRUE(MoveFileNoReplace(from, to));
  EXPECT_EQ(*ReadWholeFile(to), "new");
  EXPECT_FALSE(FileExists(from));
}

TEST(FileSystem, ListsEntriesWithoutDotsAndDoesNotFollowFolderLinks) {
  ScratchFolder scratch;
  scratch.Write("file.txt", "x");
  scratch.Write("v2./inner.txt", "y");  // a folder name ending with a dot is a real folder
  // The link points back at the scratch folder itself, so a listing that followed it would report
  // "loop" as a directory.
  ASSERT_EQ(::symlink(scratch.Path().c_str(), (scratch / "loop").c_str()), 0);
  auto entries = ListFolder(scratch.Path());
  ASSERT_TRUE(entries);
  // Listing order is whatever the file system yields, so the entries are sorted by name before
  // indexing.
  std::sort(entries->begin(), entries->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  // Three entries: no dot entries, and inner.txt does not appear because only the one folder is
  // listed.
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[0].name, "file.txt");
  EXPECT_FALSE((*entries)[0].isDirectory);
  EXPECT_EQ((*entries)[1].name, "loop");
  EXPECT_FALSE((*entries)[1].isDirectory);
  EXPECT_TRUE((*entries)[1].isSymlink);
  EXPECT_EQ((*entries)[2].name, "v2.");
  EXPECT_TRUE((*entries)[2].isDirectory);
  EXPECT_FALSE(ListFolder(scratch / "missing"));
  EXPECT_FALSE(ListFolder(scratch / "file.txt"));
}

TEST(FileSystem, CopyRespectsOverwriteAndReadCaps) {
  ScratchFolder scratch;
  const std::string a = scratch.Write("a", "alpha");
  const std::string b = scratch.Write("b", "beta");
  EXPECT_FALSE(CopyFile(a, b, /*overwrite=*/false));
  EXPECT_EQ(*ReadWholeFile(b), "beta");
  EXPECT_TRUE(CopyFile(a, b, /*overwrite=*/true));
  EXPECT_EQ(*ReadWholeFile(b), "alpha");
  EXPECT_EQ(*ReadWholeFile(a, 3), "alp");
  EXPECT_FALSE(ReadWholeFile(scratch.Path()));
  EXPECT_TRUE(CreateFolders(scratch / "x/y/z"));
  EXPECT_TRUE(IsDirectory(scratch / "x/y/z"));
  // The trailing '/' of the folder and the leading '/' of the name collapse into one separator.
  EXPECT_EQ(JoinPath("/a/", "/b"), "/a/b");
  EXPECT_TRUE(SyncFileSystemOf(scratch.Path()));
  EXPECT_FALSE(SyncFileSystemOf(scratch / "missing"));
}

}  // namespace
}  // namespace quillory
