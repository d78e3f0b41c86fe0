/*
 * Pins the register's byte layout with hand-built byte strings, round-trips awkward keys, and
 * checks that damaged data keeps the pairs read before the damage and that stamps compare as
 * numbers.
 */
#include "indexing/document_register.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

// Each int is cast to char so bytes such as 0xFF can be written.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

TEST(DocumentRegister, WritesTheSerialisedMapLayout) {
  EXPECT_EQ(EncodeRegister({}), Bytes({0, 0}));
  // Count 01 00, then a length of 2 and "/a", then a length of 2 and " 5".
  EXPECT_EQ(EncodeRegister({{"/a", " 5"}}), Bytes({1, 0, 2, '/', 'a', 2, ' ', '5'}));

  const std::string path300(300, 'p');
  const std::string encoded = EncodeRegister({{path300, " 1"}});
  // 300 is 0x012C, written after the FF escape as 2C 01.
  EXPECT_EQ(encoded.substr(0, 5), Bytes({1, 0, 0xFF, 0x2C, 0x01}));
  // Count 2, escaped length 3, key 300, value length 1 and value 2.
  EXPECT_EQ(encoded.size(), 2u + 3u + 300u + 1u + 2u);

  // 254 is the longest one-byte length; 65534 needs the 4-byte form.
  EXPECT_EQ(EncodeRegister({{std::string(254, 'k'), ""}}).substr(2, 1), Bytes({254}));
  EXPECT_EQ(EncodeRegister({{std::string(255, 'k'), ""}}).substr(2, 3), Bytes({0xFF, 0xFF, 0}));
  // 65533 is 0xFFFD, still in the 2-byte form.
  EXPECT_EQ(EncodeRegister({{std::string(65533, 'k'), ""}}).substr(2, 3),
            Bytes({0xFF, 0xFD, 0xFF}));
  EXPECT_EQ(EncodeRegister({{std::string(65534, 'k'), ""}}).substr(2, 7),
            Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0, 0}));
}

TEST(DocumentRegister, CountEscapeAbove65534Entries) {
  RegisterMap many;
  for (int i = 0; i < 65535; ++i) many["/d/" + std::to_string(i)] = " 1";
  const std::string encoded = EncodeRegister(many);
  // 65535 entries need the count escape FF FF and then FF FF 00 00.
  EXPECT_EQ(encoded.substr(0, 6), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
  EXPECT_EQ(DecodeRegister(encoded), many);

  many.erase("/d/0");
  // 65534 fits in FE FF; the first key, "/d/1", has length 4.
  EXPECT_EQ(EncodeRegister(many).substr(0, 3), Bytes({0xFE, 0xFF, 4}));
}

TEST(DocumentRegister, RoundTripsAnyBytes) {
  // These keys take in raw 0xFF bytes, a newline, quotes, a 70000-byte key in the 4-byte form, and
  // an empty key and value.
  RegisterMap entries = {{"/docs/Report.DOC", " 1600000000"},
                         {std::string("/x/\xff\xfe\n\"$(rm -rf)\""), " 0"},
                         {std::string(70000, 'z'), " 7"},
                         {"", ""}};
  // Preset to true to show that decoding clears it.
  bool damaged = true;
  EXPECT_EQ(DecodeRegister(EncodeRegister(entries), &damaged), entries);
  EXPECT_FALSE(damaged);
}

TEST(DocumentRegister, LaterEntryWins) {
  // Two entries share the key "/a"; the second value is kept.
  const std::string data = Bytes({2, 0, 2, '/', 'a', 2, ' ', '1', 2, '/', 'a', 2, ' ', '2'});
  EXPECT_EQ(DecodeRegister(data), (RegisterMap{{"/a", " 2"}}));
}

TEST(DocumentRegister, DamagedFileKeepsThePairsBeforeTheDamage) {
  const std::string good = EncodeRegister({{"/a", " 1"}, {"/b", " 2"}});
  struct Case {
    std::string name;
    std::string data;
    RegisterMap expected;
  };
  const Case kCases[] = {
      {"empty file", "", {}},
      {"one byte", Bytes({5}), {}},
      {"cut in the second pair", good.substr(0, good.size() - 2), {{"/a", " 1"}}},
      {"count larger than the entries",
       Bytes({9, 0}) + good.substr(2),
       {{"/a", " 1"}, {"/b", " 2"}}},
      {"length past the end", Bytes({1, 0, 200, 'x'}), {}},
      {"4-byte length past the end",
       Bytes({1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'x'}),
       {}},
      {"count escape cut", Bytes({0xFF, 0xFF, 1}), {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    bool damaged = false;
    EXPECT_EQ(DecodeRegister(c.data, &damaged), c.expected);
    EXPECT_TRUE(damaged);
  }
}

TEST(DocumentRegister, StampsCompareAsNumbers) {
  EXPECT_EQ(MakeTimeStamp(1600000000), " 1600000000");
  EXPECT_EQ(MakeTimeStamp(0), " 0");
  // 0x100000005 keeps only its low 32 bits, 5.
  EXPECT_EQ(MakeTimeStamp(0x100000005LL), " 5");  // the low 32 bits
  struct Case {
    std::string_view current, stored;
    bool isLater;
  };
  const Case kCases[] = {
      {" 1609459200", " 987000000", true},   // 2021 against April 2001
      {" 1609459201", " 1609459200", true},  // one second forward
      {" 1609459200", " 1609459200", false},
      {" 1609459199", " 1609459200", false},  // restored with an older time
      {" 5", "", true},                       // damaged stored stamp
      {" 5", " junk", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.current) + " vs" + std::string(c.stored));
    EXPECT_EQ(IsStampLater(c.current, c.stored), c.isLater);
  }
}

}  // namespace
}  // namespace quillory
