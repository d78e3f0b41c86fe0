/*
 * Tests the root-folder functions against a FakeEnv whose variables point into a scratch folder,
 * with the installed tovrane.ini written per case. SetUp and TearDown clear the kept DataRoot so
 * one test's value can't leak into another, and each table case clears it again before its call.
 */
#include "env/folders.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "testing/fake_env.h"

namespace quillory {
namespace {

class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDataRootForTesting();
    // Given without a final '/', so the '/' that GetInstallRoot appends is checked.
    env.variables["TOVRANE_PATH"] = scratch / "install";
    env.variables["HOME"] = scratch / "home";
    // SetInstalled writes into this folder, so it must exist first.
    CreateFolders(scratch / "install/tovrane/res");
    // The Windows-2000 case without a Data Folder expects this folder, with "tovrane" created
    // inside it.
    CreateFolders(scratch / "home/Documents");
  }
  void TearDown() override { ResetDataRootForTesting(); }
  void SetInstalled(const std::string& ini) { scratch.Write("install/tovrane/res/tovrane.ini", ini); }

  ScratchFolder scratch;
  FakeEnv env;
};

TEST_F(FoldersTest, InstallRootComesFromTheVariableOrTheProgramsPlace) {
  // The variable wins over the executable's place and gets a '/' appended.
  EXPECT_EQ(GetInstallRoot(env), scratch / "install/");
  env.variables["TOVRANE_PATH"] = "/opt/q/";
  EXPECT_EQ(GetInstallRoot(env), "/opt/q/");
  env.variables.erase("TOVRANE_PATH");
  env.executablePath = "/srv/dist/Quillory/quillory";
  // Two levels above the executable, ending with '/'.
  EXPECT_EQ(GetInstallRoot(env), "/srv/dist/");
  env.executablePath = "";
  // With no variable and no executable path, the root is "/".
  EXPECT_EQ(GetInstallRoot(env), "/");
}

TEST_F(FoldersTest, DataRootFollowsDataFolderAndIsKept) {
  struct Case {
    std::string dataFolder;  // "" means no key
    bool windows2000;
    std::string expected;
    bool familyFolderMade;
  };
  const std::string home = scratch / "home";
  const std::string install = scratch / "install/";
  const Case kCases[] = {
      {scratch / "Data/", true, scratch / "Data/", true},
      {scratch / "Data", true, scratch / "Data", false},  // no '/' added: files land beside it
      {"", true, home + "/Documents/", true},
      {"", false, install, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dataFolder);
    ResetDataRootForTesting();
    // Data is created each round so the first case's family folder has its parent.
    CreateFolders(scratch / "Data");
    SetInstalled(c.dataFolder.empty() ? "[Parameters]\r\n"
                                      : "[Parameters]\r\nData Folder=" + c.dataFolder + "\r\n");
    env.isWindows2000OrLater = c.windows2000;
    EXPECT_EQ(GetDataRoot(env, GetInstallRoot(env)), c.expected);
    if (c.familyFolderMade) {
      EXPECT_TRUE(IsDirectory(c.expected + "tovrane"));
    }
  }
  // Kept for the process: a later change of the setting plays no part.
  SetInstalled("[Parameters]\r\nData Folder=/elsewhere/\r\n");
  // The last table case kept the install root, and the new setting is ignored.
  EXPECT_EQ(GetDataRoot(env, GetInstallRoot(env)), install);
}

TEST_F(FoldersTest, DataRootKeepsLetterCase) {
  SetInstalled("[Parameters]\r\nData Folder=" + (scratch / "MixedCase/") + "\r\n");
  EXPECT_EQ(GetDataRoot(env, GetInstallRoot(env)), scratch / "MixedCase/");
}

TEST_F(FoldersTest, DocumentsFolderFromVariableUserDirsOrHome) {
  // With no variable and no user-dirs file, $HOME/Documents is used.
  EXPECT_EQ(GetDocumentsFolder(env), scratch / "home/Documents");
  scratch.Write("home/.config/user-dirs.dirs",
                "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  // The comment line is skipped, the quotes are removed and $HOME is expanded.
  EXPECT_EQ(GetDocumentsFolder(env), scratch / "home/Dokumente");
  env.variables["XDG_DOCUMENTS_DIR"] = "/data/docs/";
  // The variable wins, and its trailing '/' is trimmed.
  EXPECT_EQ(GetDocumentsFolder(env), "/data/docs");
  EXPECT_EQ(GetApplicationDataFolder(env), scratch / "home/.config");
  env.variables["XDG_CONFIG_HOME"] = "/cfg";
  // An absolute XDG_CONFIG_HOME replaces $HOME/.config.
  EXPECT_EQ(GetApplicationDataFolder(env), "/cfg");
}

TEST_F(FoldersTest, UserModeInItsFourCombinationsAndTheCopyIsMadeOnce) {
  const std::string copy = scratch / "home/.config/tovrane/res/tovrane.ini";
  struct Case {
    std::string installed;
    std::string perUser;  // "" means no copy yet
    bool expected;
  };
  const Case kCases[] = {
      {"User Mode=0", "", false},
      {"User Mode=0", "User Mode=1", false},
      {"User Mode=1", "", true},  // the copy carries User Mode=1
      {"User Mode=1", "User Mode=0", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.installed + " / " + c.perUser);
    // Each case starts with no per-user copy unless it writes one.
    DeleteFile(copy);
    SetInstalled("[Parameters]\r\n" + c.installed + "\r\n");
    if (!c.perUser.empty()) scratch.Write("home/.config/tovrane/res/tovrane.ini",
                                          "[Parameters]\r\n" + c.perUser + "\r\n");
    // With installed User Mode=0 the answer is false whatever the copy says; with the copy absent
    // and User Mode=1, the new copy carries 1.
    EXPECT_EQ(IsUserMode(env), c.expected);
  }
  // An existing copy is never replaced, even when the installed file changes.
  DeleteFile(copy);
  SetInstalled("[Parameters]\r\nUser Mode=1\r\nMarker=first\r\n");
  EXPECT_EQ(GetUserFamilySettingsPath(env), copy);
  SetInstalled("[Parameters]\r\nUser Mode=1\r\nMarker=second\r\n");
  // The second call finds the copy and leaves it alone, so "first" survives.
  GetUserFamilySettingsPath(env);
  EXPECT_NE(ReadWholeFile(copy)->find("first"), std::string::npos);
}

TEST_F(FoldersTest, MissingInstallRootFallsBackSilently) {
  env.variables["TOVRANE_PATH"] = scratch / "no/such/install";
  env.variables.erase("HOME");
  // A missing install folder and no HOME give no documents folder, so the data root falls back to
  // the install root.
  EXPECT_EQ(GetDataRoot(env, GetInstallRoot(env)), scratch / "no/such/install/");
  // The installed file can't be read, so User Mode takes its default of 0.
  EXPECT_FALSE(IsUserMode(env));
}

}  // namespace
}  // namespace quillory
