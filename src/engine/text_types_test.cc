#include "indexing/text_types.h"

#include <gtest/gtest.h>

#include "testing/fake_env.h"

namespace quillory {
namespace {

using List = std::vector<std::string>;

TEST(TextTypes, ParsesLinesAsTheRulesSay) {
  struct Case {
    std::string_view text;
    List expected;
  };
  const Case kCases[] = {
      {".c\r\n.h", {".h", ".c"}},              // last line kept: longer than 1
      {".c\r\nc", {".c"}},                     // last line of 1 character dropped
      {".c\r\n\r\n.h\r\n", {".h", "", ".c"}},  // an empty line is an entry
      {".c\n.h\n", {".c\n.h\n"}},              // LF alone: one entry
      {".c\r\n.h\r\n\0.x\r\n", {".h", ".c"}},  // text ends at the zero byte
      {"", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(ParseTextTypes(c.text), c.expected);
  }
}

TEST(TextTypes, LoadsFileAndMissingFileGivesEmptyList) {
  ScratchFolder scratch;
  const std::string path = scratch.Write("textfiletypes.txt", ".log\r\n.md\r\n");
  EXPECT_EQ(LoadTextTypes(path), (List{".md", ".log"}));
  EXPECT_TRUE(LoadTextTypes(scratch / "missing.txt").empty());
}

TEST(TextTypes, MatchesEndingsExactly) {
  const List types = {".md", ".C"};
  struct Case {
    std::string_view path;
    bool expected;
  };
  const Case kCases[] = {
      {"/d/notes.html", true}, {"/d/page.htm", true},   {"/d/a.txt", true},
      {"/d/readme.md", true},  {"/d/htm", false},       {"/d/x.c", false},  // "C" never matches
      {"/d/x.docx", false},    {"/d/a.txt.bak", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsPlainTextName(c.path, types), c.expected);
  }
  EXPECT_TRUE(IsPlainTextName("/d/anything.bin", {""}));  // an empty entry matches all
}

}  // namespace
}  // namespace quillory
