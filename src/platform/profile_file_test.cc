/*
 * Pins down the profile file rules. A table of reads runs against one file that mixes CR LF and LF
 * lines. Other checks cover writes that must keep every untouched line byte for byte, a write into
 * a missing folder, and reads and writes of binary and very long files.
 */
#include "platform/profile_file.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "testing/fake_env.h"

namespace quillory {
namespace {

TEST(ProfileFile, ReadsWithWindowsRules) {
  ScratchFolder scratch;
  // The "Half" line ends in LF only and carries one quote, and the last two sections use LF
  // endings throughout.
  const std::string file = scratch.Write("a.ini",
                                         "[Parameters]\r\n"
                                         "IndexPDF = 1 \r\n"
                                         "Quoted=\"  spaced  \"\r\n"
                                         "Single='x'\r\n"
                                         "Half=\"open\n"
                                         "NoEquals\r\n"
                                         "Empty=\r\n"
                                         "[Other]\n"
                                         "IndexPDF=2\n"
                                         "[LF Only]\n"
                                         "Key=lf\n");
  struct Case {
    std::string_view section, key, defaultValue;
    size_t bufferSize;
    std::string_view expected;
  };
  // Each row is section, key, default, buffer size, result. "NoEquals" gives the default because a
  // line without '=' is no key. "Empty" gives "" because the key is found with an empty value.
  const Case kCases[] = {
      {"Parameters", "IndexPDF", "0", 1024, "1"},
      {"parameters", "indexpdf", "0", 1024, "1"},      // names ignore case
      {"Parameters", "Quoted", "", 1024, "  spaced  "},  // one pair of quotes goes
      {"Parameters", "Single", "", 1024, "x"},
      {"Parameters", "Half", "", 1024, "\"open"},
      {"Parameters", "NoEquals", "d", 1024, "d"},
      {"Parameters", "Empty", "d", 1024, ""},
      {"Parameters", "Missing", "dflt", 1024, "dflt"},
      {"Missing", "IndexPDF", "0", 1024, "0"},
      {"Other", "IndexPDF", "0", 1024, "2"},
      {"LF Only", "Key", "", 1024, "lf"},
      {"Parameters", "Quoted", "", 5, "  sp"},  // cut to buffer size - 1
      {"Parameters", "Missing", "default", 4, "def"},
      {"Parameters", "IndexPDF", "0", 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.section) + "/" + std::string(c.key));
    EXPECT_EQ(ReadProfileString(file, c.section, c.key, c.defaultValue, c.bufferSize), c.expected);
  }
  EXPECT_EQ(ReadProfileString(scratch / "missing.ini", "Parameters", "IndexPDF", "0", 1024), "0");
}

TEST(ProfileFile, WriteCreatesAndKeepsEverythingElse) {
  ScratchFolder scratch;
  const std::string file = scratch / "ql.ini";
  ASSERT_TRUE(WriteProfileString(file, "Parameters", "IndexPDF", "1"));
  // A new file gets CR LF endings and nothing but the section and the key.
  EXPECT_EQ(*ReadWholeFile(file), "[Parameters]\r\nIndexPDF=1\r\n");

  scratch.Write("ql.ini",
                "; a comment\r\n[Parameters]\r\nIndexPDF=1\r\nodd line\r\n\r\n[Other]\nx=y\n");
  // The key is found despite the different case, and its line is replaced in place with the
  // caller's spelling, hence "indexpdf=0" in the expected text.
  ASSERT_TRUE(WriteProfileString(file, "PARAMETERS", "indexpdf", "0"));
  // A new key in an existing section goes after "odd line", the section's last non-blank line,
  // ahead of the blank line.
  ASSERT_TRUE(WriteProfileString(file, "Parameters", "IndexDoc", "1"));
  // A missing section is appended after the LF-only lines of [Other], with CR LF endings.
  ASSERT_TRUE(WriteProfileString(file, "New", "k", "v"));
  EXPECT_EQ(*ReadWholeFile(file),
            "; a comment\r\n[Parameters]\r\nindexpdf=0\r\nodd line\r\nIndexDoc=1\r\n\r\n"
            "[Other]\nx=y\n[New]\r\nk=v\r\n");
}

TEST(ProfileFile, WriteFailsWithoutFolder) {
  ScratchFolder scratch;
  // The folder is not created, so the atomic write fails.
  EXPECT_FALSE(WriteProfileString(scratch / "no/such/ql.ini", "Parameters", "k", "v"));
}

TEST(ProfileFile, DamagedFilesReadWithoutCrashing) {
  ScratchFolder scratch;
  std::string garbage;
  for (int i = 0; i < 100000; ++i) garbage.push_back(static_cast<char>((i * 7919) % 256));
  const std::string binary = scratch.Write("binary.ini", garbage);
  EXPECT_EQ(ReadProfileString(binary, "Parameters", "IndexPDF", "0", 1024), "0");

  // A 10 MiB value: the read stops at bufferSize - 1 = 1023 bytes, and the write must copy the
  // long line whole and insert the new key after it.
  std::string longLine = "[Parameters]\r\nIndexPDF=" + std::string(10 << 20, '1') + "\r\n";
  const std::string huge = scratch.Write("huge.ini", longLine);
  EXPECT_EQ(ReadProfileString(huge, "Parameters", "IndexPDF", "0", 1024), std::string(1023, '1'));
  EXPECT_TRUE(WriteProfileString(huge, "Parameters", "IndexDoc", "1"));
  EXPECT_EQ(ReadProfileString(huge, "Parameters", "IndexDoc", "0", 1024), "1");
}

}  // namespace
}  // namespace quillory
