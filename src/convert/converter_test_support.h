#pragma once
// Shared ground for the converter tests: a scratch installation and data
// folder (so ql.log lands in the scratch folder), a FakeEnv pointing at them,
// a recording fake server and the registry it is registered with.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation.h"
#include "testing/fake_automation.h"
#include "testing/fake_env.h"

namespace quillory {

class ConverterTest : public ::testing::Test {
 protected:
  ConverterTest();
  ~ConverterTest() override;

  // Rewrites the installed tovrane.ini: "Data Folder" plus these lines of
  // section [Parameters] and the whole text `otherSections`.
  void WriteFamilySettings(const std::string& parameterLines,
                           const std::string& otherSections = "");
  // The messages of ql.log, without their time stamps.
  std::vector<std::string> LogLines() const;
  // A path in the scratch temporary folder.
  std::string Temp(const std::string& name) const { return m_strTempFolder + name; }
  static std::string ReadText(const std::string& path);

 public:  // reached by the lambdas of case tables too
  ScratchFolder scratch;
  FakeEnv env;
  FakeAutomationServer server;  // outlives the registry's factories
  CAutomationRegistry registry;
  std::string m_strInstallRoot;
  std::string m_strDataRoot;
  std::string m_strTempFolder;
};

}  // namespace quillory
