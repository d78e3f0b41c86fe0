/*
 * Drives CQuilloryApp through a FakeEnv that records shown messages, launched programs, sleeps and
 * named-lock calls, and checks what each start-up path does and in what order. SetUp points
 * TOVRANE_PATH and HOME into a scratch folder. The data root is reset before and after each test,
 * so no root found by an earlier test is reused.
 */
#include "app/quillory_app.h"

#include <gtest/gtest.h>

#include "env/folders.h"
#include "testing/fake_env.h"

namespace quillory {
namespace {

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDataRootForTesting();
    env.variables["TOVRANE_PATH"] = scratch / "install";
    env.variables["HOME"] = scratch / "home";
  }
  void TearDown() override { ResetDataRootForTesting(); }

  ScratchFolder scratch;
  FakeEnv env;
  CAutomationRegistry registry;
};

// When the runtime fails, string 100 is the only message shown, the splash is never launched and
// the exit code is nonzero.
TEST_F(AppTest, ComponentRuntimeFailureShowsString100AndEnds) {
  env.componentRuntimeOk = false;
  CQuilloryApp app(env, registry);
  EXPECT_FALSE(app.InitInstance(""));
  ASSERT_EQ(env.messages.size(), 1u);
  EXPECT_EQ(env.messages[0].text,
            "OLE initialization failed.  Make sure that the OLE libraries are the correct "
            "version.");
  EXPECT_TRUE(env.launches.empty());
  EXPECT_NE(app.ExitCode(), 0);
}

// An empty command line is window mode. The splash is launched hidden from the install root and
// followed by a 500 ms pause.
TEST_F(AppTest, WindowModeStartsTheSplashHiddenThenPauses) {
  CQuilloryApp app(env, registry);
  app.InitInstance("");
  ASSERT_FALSE(env.launches.empty());
  EXPECT_EQ(env.launches[0].arguments,
            std::vector<std::string>{scratch / "install/Quillory/splash"});
  EXPECT_TRUE(env.launches[0].hidden);
  ASSERT_FALSE(env.sleeps.empty());
  EXPECT_EQ(env.sleeps[0], 500);
}

// Each row uses a fresh FakeEnv with the same variables, so lock names and waits are recorded for
// that row alone.
TEST_F(AppTest, CommandLineSearchTakesTheNamedLockFirst) {
  struct Case {
    bool windows9x, windows2000;
    std::vector<std::string> expectedLocks;
  };
  const Case kCases[] = {
      {false, true, {"Global\\QuilloryString Mutex"}},
      {false, false, {"QuilloryString Mutex"}},
      {true, false, {}},
  };
  for (const Case& c : kCases) {
    FakeEnv caseEnv;
    caseEnv.variables = env.variables;
    caseEnv.isWindows9x = c.windows9x;
    caseEnv.isWindows2000OrLater = c.windows2000;
    CQuilloryApp app(caseEnv, registry);
    // "-I" is not empty, so no splash or pause happens; it also lacks the Query and Output_File
    // markers, so the search ends before anything is searched.
    app.InitInstance("-I");  // a search without markers: nothing is searched
    EXPECT_EQ(caseEnv.lockNames, c.expectedLocks);
    if (!c.expectedLocks.empty()) {
      // The lock is waited on once, for the full three-minute time-out.
      EXPECT_EQ(caseEnv.lockWaits, std::vector<int64_t>{180000});
    }
    EXPECT_EQ(caseEnv.lockReleases, 0);  // held until the process ends
    EXPECT_EQ(app.ExitCode(), kExitNothingSearched);
    EXPECT_TRUE(caseEnv.launches.empty());
    EXPECT_TRUE(caseEnv.sleeps.empty());
  }
}

}  // namespace
}  // namespace quillory
