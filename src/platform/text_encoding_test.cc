#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory {
namespace {

constexpr std::string_view kFffd = "\xEF\xBF\xBD";

TEST(TextEncoding, AppendsCodePointsAsUtf8) {
  struct Case {
    uint32_t codePoint;
    std::string_view expected;
  };
  const Case kCases[] = {
      {0x41, "A"},
      {0xE9, "\xC3\xA9"},
      {0x20AC, "\xE2\x82\xAC"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0xD800, kFffd},  // a surrogate is no character
      {0x110000, kFffd},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.codePoint);
    std::string out;
    AppendUtf8(out, c.codePoint);
    EXPECT_EQ(out, c.expected);
  }
}

// One table for the validator, the sanitizer and the decoder, so that the
// three cannot disagree about what is valid.
TEST(TextEncoding, ValidatesRepairsAndDecodesUtf8) {
  struct Case {
    std::string_view text;
    bool isValid;
    std::string sanitized;
    std::vector<uint32_t> codePoints;
  };
  const std::string f(kFffd);
  const Case kCases[] = {
      {"ok \xC3\xA9", true, "ok \xC3\xA9", {'o', 'k', ' ', 0xE9}},
      {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80", {0x1F600}},
      {"bad \xC3 x", false, "bad " + f + " x", {'b', 'a', 'd', ' ', 0xFFFD, ' ', 'x'}},
      {"a\xFF", false, "a" + f, {'a', 0xFFFD}},
      {"\xC0\xAF", false, f + f, {0xFFFD, 0xFFFD}},                                  // overlong '/'
      {"\xE0\x80\xAF", false, f + f + f, {0xFFFD, 0xFFFD, 0xFFFD}},                  // overlong '/'
      {"\xED\xA0\x80", false, f + f + f, {0xFFFD, 0xFFFD, 0xFFFD}},                  // surrogate
      {"\xF4\x90\x80\x80", false, f + f + f + f, {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // > U+10FFFF
      {"cut \xE2\x82", false, "cut " + f + f, {'c', 'u', 't', ' ', 0xFFFD, 0xFFFD}},
      {"", true, "", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(IsValidUtf8(c.text), c.isValid);
    EXPECT_EQ(SanitizeUtf8(c.text), c.sanitized);
    std::vector<uint32_t> decoded;
    for (size_t at = 0; at < c.text.size();) decoded.push_back(NextUtf8CodePoint(c.text, at));
    EXPECT_EQ(decoded, c.codePoints);
  }
}

TEST(TextEncoding, CutsUtf8OnlyBetweenCharacters) {
  EXPECT_EQ(CutUtf8("\xC3\xA9\xC3\xA9", 3), "\xC3\xA9");
  EXPECT_EQ(CutUtf8("\xC3\xA9\xC3\xA9", 4), "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(CutUtf8("ab\xF0\x9F\x98\x80", 5), "ab");
  EXPECT_EQ(TrimIncompleteUtf8Tail("cut \xE2\x82"), "cut ");
  EXPECT_EQ(TrimIncompleteUtf8Tail("cut \xF0\x9F\x98"), "cut ");
  EXPECT_EQ(TrimIncompleteUtf8Tail("whole \xE2\x82\xAC"), "whole \xE2\x82\xAC");
  EXPECT_EQ(TrimIncompleteUtf8Tail("stray \x82"), "stray \x82");  // not a cut: left for the caller
}

TEST(TextEncoding, DecodesUtf16InEitherOrder) {
  using std::string_literals::operator""s;
  EXPECT_EQ(Utf16ToUtf8("a\0=\xD8\x00\xDE"s, Utf16Order::kLittleEndian), "a\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToUtf8("\0a\xD8=\xDE\x00"s, Utf16Order::kBigEndian), "a\xF0\x9F\x98\x80");
  // Lone surrogates, first and last, are marked; an odd last byte is dropped.
  EXPECT_EQ(Utf16ToUtf8("=\xD8"
                        "a\0"s,
                        Utf16Order::kLittleEndian),
            std::string(kFffd) + "a");
  EXPECT_EQ(Utf16ToUtf8("a\0=\xD8"s, Utf16Order::kLittleEndian), "a" + std::string(kFffd));
  EXPECT_EQ(Utf16ToUtf8("\0\xDEh\0x"s, Utf16Order::kLittleEndian), std::string(kFffd) + "h");
}

TEST(TextEncoding, ReadsLatin1AndWindows1252) {
  EXPECT_EQ(Latin1ToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xC2\x80");
  EXPECT_EQ(Cp1252ToUtf8("caf\xE9 \x93q\x94 \x80", Cp1252Undefined::kReplacement),
            "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x82\xAC");
  // The five bytes 1252 leaves undefined, as each caller wants them.
  EXPECT_EQ(Cp1252ToUtf8("\x81\x8D\x8F\x90\x9D", Cp1252Undefined::kC1Control),
            "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
  EXPECT_EQ(Cp1252ToUtf8("\x81\x9D", Cp1252Undefined::kReplacement),
            std::string(kFffd) + std::string(kFffd));
}

TEST(TextEncoding, ConvertsThroughIconv) {
  EXPECT_EQ(IconvToUtf8("\xC1\xC2", "KOI8-R", InvalidBytes::kFail), "\xD0\xB0\xD0\xB1");
  EXPECT_EQ(IconvToUtf8("", "KOI8-R", InvalidBytes::kFail), "");
  EXPECT_EQ(IconvToUtf8("a", "no-such-charset", InvalidBytes::kFail), std::nullopt);
  EXPECT_EQ(IconvToUtf8("a", "no-such-charset", InvalidBytes::kReplace), std::nullopt);

  // Shift-JIS: "\x82\xA0" is one character, "\xFF" is no lead byte, and a
  // lead byte at the very end is a character cut off.
  EXPECT_EQ(IconvToUtf8("\x82\xA0x\xFFy", "CP932", InvalidBytes::kFail), std::nullopt);
  EXPECT_EQ(IconvToUtf8("\x82\xA0x\xFFy", "CP932", InvalidBytes::kReplace),
            "\xE3\x81\x82x" + std::string(kFffd) + "y");
  EXPECT_EQ(IconvToUtf8("\x82\xA0x\x82", "CP932", InvalidBytes::kFail), "\xE3\x81\x82x");
  EXPECT_EQ(IconvToUtf8("\x82\xA0x\x82", "CP932", InvalidBytes::kReplace),
            "\xE3\x81\x82x" + std::string(kFffd));

  // More output than one pass of the conversion buffer holds.
  const std::string big(100000, '\xC1');
  std::string expected;
  for (size_t i = 0; i < big.size(); ++i) expected += "\xD0\xB0";
  EXPECT_EQ(IconvToUtf8(big, "KOI8-R", InvalidBytes::kReplace), expected);
}

}  // namespace
}  // namespace quillory
