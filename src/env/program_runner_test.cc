/*
 * Checks command-line rewriting and splitting and the launch requests made, mostly with a FakeEnv
 * that records launches and waits; one test starts a real shell through DefaultEnv to show that a
 * program outlives a timed-out wait.
 */
#include "env/program_runner.h"

#include <gtest/gtest.h>

#include "env/engine_programs.h"
#include "platform/file_system.h"
#include "testing/fake_env.h"

namespace quillory {
namespace {

TEST(ProgramRunner, Windows9xRewriteAppliesOnlyThereAndOnlyToTheExactText) {
  struct Case {
    bool windows9x;
    std::string line;
    std::vector<std::string> expected;
  };
  const Case kCases[] = {
      {true, "CMD.EXE /C START /B x.bat", {"COMMAND.COM", "/C", "START", "x.bat"}},
      {false, "CMD.EXE /C START /B x.bat", {"CMD.EXE", "/C", "START", "/B", "x.bat"}},
      {true, "cmd.exe /c start /b x.bat", {"cmd.exe", "/c", "start", "/b", "x.bat"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    FakeEnv env;
    env.isWindows9x = c.windows9x;
    ProcessInformation info;
    EXPECT_TRUE(LaunchProgram(env, c.line, &info, /*show=*/true));
    ASSERT_EQ(env.launches.size(), 1u);
    EXPECT_EQ(env.launches[0].arguments, c.expected);
    // show true means the start is not hidden.
    EXPECT_FALSE(env.launches[0].hidden);
    EXPECT_TRUE(info.process.IsValid());
  }
}

TEST(ProgramRunner, OpenerBecomesXdgOpenWithTheWholeRestAsOneArgument) {
  // The rest of the line, with its blanks and quotes, stays one argument.
  EXPECT_EQ(CommandLineToArguments(std::string(kOpenDocumentCommand) + "/home/u/My Docs/r \"1\".html"),
            (std::vector<std::string>{"xdg-open", "/home/u/My Docs/r \"1\".html"}));
}

TEST(ProgramRunner, FailedStartStillAnswersTrueAndEmpty) {
  FakeEnv env;
  // Returning false makes the fake's start fail.
  env.onLaunch = [](const LaunchRequest&) { return false; };
  ProcessInformation info;
  // The preset pid shows that LaunchProgram clears it.
  info.process.pid = 77;
  EXPECT_TRUE(LaunchProgram(env, "\"/missing/splash\"", &info, false));
  EXPECT_FALSE(info.process.IsValid());
  EXPECT_TRUE(env.launches[0].hidden);
  RunAndWait(env, "\"/missing/java\" x", "/work", 300000);
  EXPECT_TRUE(env.waits.empty());  // nothing to wait for
}

TEST(ProgramRunner, RunAndWaitStartsHiddenInTheFolderAndWaitsTheTimeOut) {
  FakeEnv env;
  // Quoted tokens that contain blanks become single arguments with their quotes removed.
  RunAndWait(env, "\"/i r/java\" -cp a \"the query\" \"/r p\"", "/data/Quillory/res", 300000);
  ASSERT_EQ(env.launches.size(), 1u);
  EXPECT_EQ(env.launches[0].arguments,
            (std::vector<std::string>{"/i r/java", "-cp", "a", "the query", "/r p"}));
  EXPECT_EQ(env.launches[0].workingFolder, "/data/Quillory/res");
  EXPECT_TRUE(env.launches[0].hidden);
  ASSERT_EQ(env.waits.size(), 1u);
  EXPECT_EQ(env.waits[0].second, 300000);
}

TEST(ProgramRunner, RunAndWaitReturnsAtTheTimeOutWithTheProgramStillRunning) {
  ScratchFolder scratch;
  // The 50 ms wait is far shorter than the one-second sleep, so "done" is absent when the call
  // returns.
  RunAndWait(DefaultEnv(), "sh -c \"sleep 1; touch done\"", scratch.Path(), 50);
  EXPECT_FALSE(FileExists(scratch / "done"));
  // The program goes on after the wait gave up, and finishes its work.
  for (int i = 0; i < 500 && !FileExists(scratch / "done"); ++i) DefaultEnv().Sleep(10);
  EXPECT_TRUE(FileExists(scratch / "done"));
}

TEST(EnginePrograms, CommandHeadQuotesEveryPath) {
  // An install root containing a blank shows that each path is quoted on its own.
  EXPECT_EQ(BuildEngineCommandHead("/opt/my q/", "-cp", "SearchFilesZarn"),
            "\"/opt/my q/Quillory/res/j2/bin/java\" -cp "
            "\"/opt/my q/Quillory/res/indexer/lucene-demos-1.3-rc1.jar\";"
            "\"/opt/my q/Quillory/res/indexer/lucene-1.3-rc1.jar\";"
            "\"/opt/my q/Quillory/res\" SearchFilesZarn ");
}

}  // namespace
}  // namespace quillory
