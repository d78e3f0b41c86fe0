/*
 * Builds a scratch installation for the converter tests: an install root holding tovrane/res and a
 * data root holding the Quillory temporary folder. The environment variables point at both, and
 * tovrane.ini names the scratch data root as "Data Folder", so ql.log is written inside the
 * scratch folder. LogLines reads that log back line by line without the time stamps.
 */
#include "convert/converter_test_support.h"

#include "env/activity_log.h"
#include "env/folders.h"
#include "platform/file_system.h"

namespace quillory {

ConverterTest::ConverterTest() {
  m_strInstallRoot = scratch.Path() + "/install/";
  m_strDataRoot = scratch.Path() + "/data/";
  m_strTempFolder = m_strDataRoot + "Quillory/res/indexer/temp/";
  CreateFolders(m_strInstallRoot + "tovrane/res");
  CreateFolders(m_strTempFolder);
  env.variables["TOVRANE_PATH"] = m_strInstallRoot;
  env.variables["XDG_CONFIG_HOME"] = scratch.Path() + "/config";
  env.variables["HOME"] = scratch.Path() + "/home";
  // With no extra lines the settings hold only "Data Folder", so user mode is off until a test
  // rewrites them.
  WriteFamilySettings("");
  // The reset comes after tovrane.ini is written, so the next lookup reads the scratch "Data
  // Folder".
  ResetDataRootForTesting();
}

ConverterTest::~ConverterTest() { ResetDataRootForTesting(); }

void ConverterTest::WriteFamilySettings(const std::string& parameterLines,
                                        const std::string& otherSections) {
  WriteWholeFile(
      m_strInstallRoot + "tovrane/res/tovrane.ini",
      "[Parameters]\nData Folder=" + m_strDataRoot + "\n" + parameterLines + otherSections);
}

std::vector<std::string> ConverterTest::LogLines() const {
  std::vector<std::string> lines;
  std::optional<std::string> log = ReadWholeFile(m_strDataRoot + "Quillory/res/ql.log");
  if (!log) return lines;
  // One stamp, built from env.now, is expected at the start of every line; a line without it fails
  // the test but is still returned.
  const std::string stamp = FormatLogTimeStamp(env.now);
  size_t start = 0;
  while (start < log->size()) {
    size_t end = log->find("\r\n", start);
    if (end == std::string::npos) end = log->size();
    std::string line = log->substr(start, end - start);
    EXPECT_EQ(line.substr(0, stamp.size()), stamp) << line;
    // std::min keeps substr in range when a line is shorter than the stamp, so that line comes
    // back empty.
    lines.push_back(line.substr(std::min(stamp.size(), line.size())));
    // Skips the two-character "\r\n". For "A\r\nB\r\n": end 1 gives "A", start 3 gives "B", start
    // 6 equals the size and the loop stops, so a trailing separator adds no empty line.
    start = end + 2;
  }
  return lines;
}

std::string ConverterTest::ReadText(const std::string& path) {
  // "<missing>" lets an equality check tell an absent file from an empty one.
  return ReadWholeFile(path).value_or("<missing>");
}

}  // namespace quillory
