/*
 * Tests JoinSheetFiles on files in the test's temp folder. The target is book.xls.html, and each
 * sheet file is named target plus a dot and the 1-based sheet number. Each case writes the sheets
 * and runs the join. It then checks the result, the joined text, which sheet files remain and the
 * log.
 */
#include "convert/sheet_join.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/converter_test_support.h"
#include "platform/file_system.h"

namespace quillory {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SheetJoinTest : public ConverterTest {
 protected:
  std::string Sheet(int i) const { return target + "." + std::to_string(i); }
  void WriteSheets(const std::vector<std::string>& texts) const {
    for (size_t i = 0; i < texts.size(); ++i)
      WriteWholeFile(Sheet(static_cast<int>(i) + 1), texts[i]);
  }

  const std::string target = Temp("book.xls.html");
};

TEST_F(SheetJoinTest, JoinsTheSheetsWithCrLf) {
  // With no sheets, the old target is deleted and there is no sheet 1 to rename. The append open
  // then creates an empty target, so the result is still 1 and the text is empty.
  const struct {
    const char* name;
    std::vector<std::string> sheets;
    std::string joined;
  } kCases[] = {
      {"no sheets", {}, ""},
      {"one sheet", {"only\n"}, "only\n"},
      {"three sheets", {"X", "Y", "Z"}, "X\r\nY\r\nZ"},
      {"an empty sheet keeps its separator", {"X", "", "Z"}, "X\r\n\r\nZ"},
      {"bytes unchanged",
       {std::string("a\0b\n", 4), "\xff\r\n"},
       std::string("a\0b\n\r\n\xff\r\n", 9)},
  };
  for (const auto& c : kCases) {
    for (bool deleteParts : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (deleteParts ? ", deleting" : ", keeping"));
      // A target left from before is written each round, to show that the join replaces it.
      WriteWholeFile(target, "left from an earlier pass");
      WriteSheets(c.sheets);
      const unsigned n = static_cast<unsigned>(c.sheets.size());
      EXPECT_EQ(JoinSheetFiles(env, target, n, deleteParts), 1);
      EXPECT_EQ(ReadText(target), c.joined);
      EXPECT_FALSE(FileExists(Sheet(1)));
      for (unsigned i = 2; i <= n; ++i) EXPECT_EQ(FileExists(Sheet(i)), !deleteParts) << i;
      // The sheet files the join kept are removed so that the next round starts clean.
      for (unsigned i = 2; i <= n; ++i) DeleteFile(Sheet(i));
    }
  }
  EXPECT_THAT(LogLines(), IsEmpty());
}

TEST_F(SheetJoinTest, MissingSheetFileStopsSilently) {
  WriteSheets({"X", "Y"});
  DeleteFile(Sheet(2));
  // Sheet 3 exists, but the join stops at the missing sheet 2, so sheet 3 is never read or
  // deleted.
  WriteWholeFile(Sheet(3), "Z");
  EXPECT_EQ(JoinSheetFiles(env, target, 3, true), 0);
  EXPECT_EQ(ReadText(target), "X");
  EXPECT_TRUE(FileExists(Sheet(3)));
  EXPECT_THAT(LogLines(), IsEmpty());
}

TEST_F(SheetJoinTest, SheetFileThatCannotBeOpenedIsLogged) {
  WriteSheets({"X", "Y", "", "W"});
  DeleteFile(Sheet(3));
  std::filesystem::create_symlink(Sheet(3), Sheet(3));  // a loop: ELOOP
  EXPECT_EQ(JoinSheetFiles(env, target, 4, true), 0);
  EXPECT_EQ(ReadText(target), "X\r\nY");
  EXPECT_FALSE(FileExists(Sheet(2)));
  EXPECT_TRUE(FileExists(Sheet(4)));
  EXPECT_THAT(LogLines(), ElementsAre("Failed to open textfile: " + Sheet(3)));
}

TEST_F(SheetJoinTest, SheetFileThatCannotBeReadIsLoggedAndKept) {
  WriteSheets({"X", "Y"});
  // A folder opens for reading but the read fails, so it is logged and kept even though
  // deleteParts is set.
  CreateFolder(Sheet(3));  // opens, but reading fails
  WriteWholeFile(Sheet(4), "W");
  EXPECT_EQ(JoinSheetFiles(env, target, 4, true), 0);
  EXPECT_EQ(ReadText(target), "X\r\nY");
  EXPECT_TRUE(IsDirectory(Sheet(3)));
  EXPECT_TRUE(FileExists(Sheet(4)));
  EXPECT_THAT(LogLines(), ElementsAre("Failed to read textfile: " + Sheet(3)));
}

TEST_F(SheetJoinTest, TargetThatCannotBeOpenedLeavesTheSheets) {
  // A non-empty folder at target survives the delete and the rename and cannot be opened for
  // appending, so both sheet files stay as they were.
  CreateFolders(target + "/inside");  // a folder that cannot be deleted or replaced
  WriteSheets({"X", "Y"});
  EXPECT_EQ(JoinSheetFiles(env, target, 2, true), 0);
  EXPECT_EQ(ReadText(Sheet(1)), "X");
  EXPECT_EQ(ReadText(Sheet(2)), "Y");
  EXPECT_THAT(LogLines(), IsEmpty());
}

}  // namespace
}  // namespace quillory
