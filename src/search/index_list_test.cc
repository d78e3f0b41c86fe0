/*
 * Checks LoadIndexList and the local-name tests against files written into a scratch folder. A
 * table of small XML texts covers the reading rules, the early ends that keep the entries read
 * before them, and ill-formed input; other tests cover UTF-16 and Latin-1 files, paths that are
 * not regular files, and files built to grow large or nest deeply when parsed. Each result is
 * flattened by Describe into one string, so a case compares a single line of text along with the
 * return value.
 */
#include "search/index_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/fake_env.h"

namespace quillory {
namespace {

// "name|folder" per entry, joined with ";"; "" for no entries.
std::string Describe(const std::vector<std::string>& names,
                     const std::vector<std::string>& folders) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += ";";
    // A name with no folder at the same position shows up as "<missing>", so a length mismatch is
    // visible in the text as well as in the size check after it.
    out += names[i] + "|" + (i < folders.size() ? folders[i] : "<missing>");
  }
  return out;
}

// One table row: label feeds SCOPED_TRACE, xml is written to the file byte for byte, expected is
// the Describe text and ok is LoadIndexList's expected return value.
struct Case {
  const char* label;
  std::string xml;
  std::string expected;
  bool ok;
};

// Early-end rows return false yet keep the earlier entries. In the third-attribute row, for
// example, A and B are added, C is rejected and D is never reached, so the result is "A|;B|" with
// false.
TEST(IndexList, FollowsTheReadingAndEarlyEndRules) {
  const Case kCases[] = {
      {"two entries",
       R"(<indices><i name="local" root="/a/"/><i n="Team" r="/srv/team/"/></indices>)",
       "local|/a/;Team|/srv/team/", true},
      {"names of elements and attributes play no part",
       R"(<x><zz b="One" a="/one/"/><q z="Two" y="/two/"></q></x>)", "One|/one/;Two|/two/", true},
      {"one attribute gives an empty folder", R"(<l><i name="Solo"/></l>)", "Solo|", true},
      {"no attributes gives an empty entry", R"(<l><i/><i n="B" f="/b/"/></l>)", "|;B|/b/", true},
      {"element content is ignored", R"(<l><i n="A" f="/a/"><sub x="1"/>text</i></l>)", "A|/a/",
       true},
      {"blank text between entries is no node",
       "<l>\n  <i n=\"A\" f=\"/a/\"/>\n\t<i n=\"B\"/>\n</l>", "A|/a/;B|", true},
      {"a comment ends the reading", R"(<l><i n="A"/><i n="B"/><!-- note --><i n="C"/></l>)",
       "A|;B|", false},
      {"a processing instruction ends the reading", R"(<l><i n="A"/><?pi x?><i n="C"/></l>)", "A|",
       false},
      {"non-blank text ends the reading", R"(<l><i n="A"/> oops <i n="C"/></l>)", "A|", false},
      {"CDATA ends the reading", R"(<l><i n="A"/><![CDATA[x]]><i n="C"/></l>)", "A|", false},
      {"a third attribute ends the reading without that entry",
       R"(<l><i n="A"/><i n="B"/><i n="C" f="/c/" extra="1"/><i n="D"/></l>)", "A|;B|", false},
      {"root attributes are ignored", R"(<l version="2" other="x" more="y"><i n="A"/></l>)", "A|",
       true},
      {"empty root", R"(<l/>)", "", true},
      {"entities and character references are decoded",
       R"(<l><i n="R&amp;D &#x263A;" f="/r&lt;d/"/></l>)", "R&D \xE2\x98\xBA|/r<d/", true},
      {"attribute white space is normalised", "<l><i n=\"a\tb\nc\"/></l>", "a b c|", true},
      {"comment and declaration before the root are fine",
       R"(<?xml version="1.0"?><!-- list --><l><i n="A"/></l>)", "A|", true},
      {"ill-formed: unclosed", R"(<l><i n="A"/>)", "", false},
      {"ill-formed: mismatched end tag", R"(<l><i n="A"/></m>)", "", false},
      {"ill-formed: two root elements", R"(<l><i n="A"/></l><l2/>)", "", false},
      {"ill-formed: text beside the root", R"(<l><i n="A"/></l>trailing)", "", false},
      {"ill-formed: repeated attribute name", R"(<l><i n="A" n="B"/></l>)", "", false},
      {"empty file", "", "", false},
      {"not XML", "local /home/me/\n", "", false},
      {"binary garbage", std::string("\x00\xff\xfe<\x01\x02>\x00<l>", 11), "", false},
  };
  ScratchFolder scratch;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string path = scratch.Write("indices.xml", c.xml);
    // Both lists start non-empty, so every row also proves that LoadIndexList empties them first.
    // An ill-formed file must describe as "", never as "stale|stale".
    std::vector<std::string> names = {"stale"}, folders = {"stale"};
    EXPECT_EQ(LoadIndexList(path, names, folders), c.ok);
    EXPECT_EQ(Describe(names, folders), c.expected);
    EXPECT_EQ(names.size(), folders.size());
  }
}

TEST(IndexList, ReadsUtf16AndLatin1Files) {
  ScratchFolder scratch;
  // UTF-16LE with a byte-order mark: names arrive as UTF-8.
  std::string utf16 = "\xFF\xFE";
  // Each ASCII character followed by a zero byte forms one little-endian code unit, and the
  // leading pair of bytes is the mark that encoding_auto in LoadIndexList detects.
  for (char c : std::string(R"(<l><i n="Caf)")) utf16 += std::string{c, '\0'};
  // Two bytes here form one non-ASCII code unit, which comes back as the two-byte UTF-8 sequence
  // in the expected name.
  utf16 += std::string("\xE9\x00", 2);
  for (char c : std::string(R"("/></l>)")) utf16 += std::string{c, '\0'};
  std::vector<std::string> names, folders;
  EXPECT_TRUE(LoadIndexList(scratch.Write("u16.xml", utf16), names, folders));
  EXPECT_EQ(Describe(names, folders), "Caf\xC3\xA9|");

  // Here the encoding comes from the XML declaration, and the same character is a single byte. The
  // lists from the UTF-16 file are reused because LoadIndexList clears them.
  std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><l><i n=\"Caf\xE9\"/></l>";
  EXPECT_TRUE(LoadIndexList(scratch.Write("l1.xml", latin1), names, folders));
  EXPECT_EQ(Describe(names, folders), "Caf\xC3\xA9|");
}

TEST(IndexList, MissingOrUnusualFilesGiveAnEmptyList) {
  ScratchFolder scratch;
  std::vector<std::string> names = {"stale"}, folders = {"stale"};
  // A missing path makes std::filesystem::status report an error, so the call returns false before
  // any read, with both lists already cleared.
  EXPECT_FALSE(LoadIndexList(scratch / "none.xml", names, folders));
  EXPECT_TRUE(names.empty() && folders.empty());
  // A folder, a FIFO (would block a plain read) and a device are not read.
  for (std::string path : {scratch.Path(), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(LoadIndexList(path, names, folders));
    EXPECT_TRUE(names.empty());
  }
  std::string fifo = scratch / "fifo.xml";
  // ASSERT stops the test if the FIFO cannot be made. Once it exists, the status check rejects it
  // before an open could wait for a writer.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(LoadIndexList(fifo, names, folders));
}

TEST(IndexList, HostileFilesEndSafely) {
  ScratchFolder scratch;
  std::vector<std::string> names, folders;

  // Billion laughs: pugixml never expands entities declared in a DTD, so the
  // reference stays as text and nothing grows.
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a0 \"lol\">";
  // Each entity a1 to a9 holds ten references to the one before it, so a full expansion of a9
  // would be 10^9 copies of a0's text.
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&a" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><l><i n=\"&a9;\" f=\"/x/\"/></l>";
  EXPECT_TRUE(LoadIndexList(scratch.Write("laughs.xml", laughs), names, folders));
  EXPECT_EQ(Describe(names, folders), "&a9;|/x/");

  // An external entity is not fetched either.
  std::string external = scratch.Write("secret.txt", "SECRET");
  std::string xxe =
      "<!DOCTYPE l [<!ENTITY s SYSTEM \"file://" + external + "\">]><l><i n=\"&s;\"/></l>";
  EXPECT_TRUE(LoadIndexList(scratch.Write("xxe.xml", xxe), names, folders));
  EXPECT_EQ(Describe(names, folders), "&s;|");

  // Deep nesting inside an entry and around the list.
  std::string deep = "<l><i n=\"A\"/><i n=\"B\">";
  // The 200000 nested elements sit inside entry B. The entry loop reads only the attributes of the
  // root's direct children, so B is read normally, and the depth is met only by the
  // duplicate-attribute walk.
  for (int i = 0; i < 200000; ++i) deep += "<d>";
  for (int i = 0; i < 200000; ++i) deep += "</d>";
  deep += "</i></l>";
  EXPECT_TRUE(LoadIndexList(scratch.Write("deep.xml", deep), names, folders));
  EXPECT_EQ(Describe(names, folders), "A|;B|");
  // After "<l>", a run of 300000 '<' characters cannot be parsed, so the file is ill-formed and
  // the lists stay empty.
  std::string unclosed(300000, '<');
  EXPECT_FALSE(LoadIndexList(scratch.Write("deep2.xml", "<l>" + unclosed), names, folders));
  EXPECT_TRUE(names.empty());

  // 50 MB of garbage, and a file beyond the size any list can have.
  std::string garbage(50u << 20, '\0');
  for (size_t i = 0; i < garbage.size(); ++i)
    garbage[i] = static_cast<char>((i * 2654435761u) >> 13);
  EXPECT_FALSE(LoadIndexList(scratch.Write("garbage.xml", garbage), names, folders));
  EXPECT_TRUE(names.empty());
  std::string big = scratch.Write("big.xml", "<l><i n=\"A\"/></l>");
  // At 100 MB the file exceeds the 64 MB limit. ReadWholeFile returns more than the limit, so the
  // call fails before parsing, even though the list at the start is well-formed.
  std::filesystem::resize_file(big, 100ull << 20);  // sparse: zero bytes after the list
  EXPECT_FALSE(LoadIndexList(big, names, folders));
  EXPECT_TRUE(names.empty());
}

TEST(IndexList, LocalNameInAnyCase) {
  // An empty list counts as including the local index.
  EXPECT_TRUE(IndexListIncludesLocalIndex({}));
  EXPECT_TRUE(IndexListIncludesLocalIndex({"Team", "LOCAL"}));
  // The comparison is exact after lowering case, so "localhost" and "" do not match.
  EXPECT_FALSE(IndexListIncludesLocalIndex({"Team", "localhost", ""}));
  EXPECT_TRUE(IsLocalIndexName("Local"));
  // Surrounding spaces are not trimmed.
  EXPECT_FALSE(IsLocalIndexName(" local"));
}

}  // namespace
}  // namespace quillory
