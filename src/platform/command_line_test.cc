/*
 * Checks the command-line helpers against fixed tables and random text. SplitCommandLine must
 * follow the Windows rules for quotes and backslashes. QuoteArgument must produce text that
 * SplitCommandLine turns back into exactly the same argument. ReplaceAll must not rescan what it
 * inserts, and ParseLeadingInteger must read only a leading number.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <random>

namespace quillory {
namespace {

TEST(CommandLine, SplitsWithWindowsRules) {
  struct Case {
    std::string_view line;
    std::vector<std::string> expected;
  };
  // Before a quote, 2n backslashes become n and the quote toggles quoting, while 2n+1 become n
  // plus a literal quote; elsewhere backslashes stay as written. So a\\"b c" gives a\b c, and in
  // "C:\dir\" x the escaped quote keeps quoting open to the end.
  const Case kCases[] = {
      {R"(a b  c)", {"a", "b", "c"}},
      {R"("a b" c)", {"a b", "c"}},
      {R"(a"b c"d)", {"ab cd"}},
      {R"(a\\b)", {R"(a\\b)"}},
      {R"(a\"b)", {R"(a"b)"}},
      {R"(a\\"b c")", {R"(a\b c)"}},
      {R"(a\\\"b)", {R"(a\"b)"}},
      {R"("")", {""}},
      {R"("C:\dir\" x)", {R"(C:\dir" x)"}},
      {"  \t ", {}},
      {R"("x";"y";"z" Cls)", {"x;y;z", "Cls"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitCommandLine(c.line), c.expected);
  }
}

TEST(CommandLine, QuotingThenSplittingGivesBackAnyText) {
  const std::string kTexts[] = {
      "",
      "plain",
      "two words",
      "\"hello world\"",
      "trailing\\",
      "trailing\\\\",
      "\\\"",
      "a\\\\\\\"b",
      "-leading dash",
      "semi;colon;list",
      "$(rm -rf /) `x` 'y'",
      "line\nbreak\ttab",
      "\x01\xff high bytes \x80",
  };
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(text);
    std::string line = "prog " + QuoteArgument(text) + " " + QuoteArgument("after");
    EXPECT_EQ(SplitCommandLine(line), (std::vector<std::string>{"prog", text, "after"}));
  }
  // Random byte strings drawn from the characters that matter.
  std::mt19937 random(7);
  // Seed 7 makes every run draw the same 2000 strings of 0 to 11 characters from these bytes.
  const std::string alphabet = "\\\" \t;-a\n\x01\xff";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    int length = static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
    ASSERT_EQ(SplitCommandLine(QuoteArgument(text)), std::vector<std::string>{text}) << text;
  }
}

TEST(CommandLine, QuotesAsTheSearcherExpects) {
  EXPECT_EQ(QuoteArgument("hello"), "\"hello\"");
  EXPECT_EQ(QuoteArgument("\"hello world\""), R"("\"hello world\"")");
  EXPECT_EQ(QuoteArgument("end\\"), R"("end\\")");
  EXPECT_EQ(QuoteArgument("a\\\"b"), R"("a\\\"b")");
}

TEST(CommandLine, ReplacesWithoutSearchingInsertedText) {
  // Doubling each a in "aaa" gives six a's, so inserted text is never searched again; the
  // mixed-case line shows matching is case-sensitive.
  EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(ReplaceAll("abab", "ab", ""), "");
  EXPECT_EQ(ReplaceAll("CMD.EXE /C START /B x cmd.exe /c start /b", "CMD.EXE /C START /B",
                       "COMMAND.COM /C START"),
            "COMMAND.COM /C START x cmd.exe /c start /b");
}

TEST(CommandLine, ParsesLeadingIntegers) {
  struct Case {
    std::string_view text;
    long long expected;
  };
  // Leading blanks and one sign are accepted, and reading stops at the first non-digit. Text
  // without digits right after the sign gives 0, and a number too large clamps to the largest long
  // long.
  const Case kCases[] = {{"1", 1},   {" 1", 1},  {"-1", -1}, {"+7x", 7},      {"yes", 0},
                         {"", 0},    {"2", 2},   {"00", 0},  {"40 docs", 40}, {"- 1", 0},
                         {"99999999999999999999999", 9223372036854775807LL}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseLeadingInteger(c.text), c.expected);
  }
}

}  // namespace
}  // namespace quillory
