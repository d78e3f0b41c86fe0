/*
 * Tests the activity log against a fake environment. The data root comes from an ini file under
 * TOVRANE_PATH, and the clock is fixed with TZ set to UTC. Between them the tests cover the line
 * format, a line lost while another descriptor holds the lock, and a data folder that does not
 * exist.
 */
#include "env/activity_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <ctime>

#include "env/folders.h"
#include "platform/file_system.h"
#include "testing/fake_env.h"

namespace quillory {
namespace {

class ActivityLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data root is reset before and after each test so that each test's own ini file is read.
    // TZ=UTC makes the local-time stamp of the fixed clock come out as "01-31-22: 14:05".
    ResetDataRootForTesting();
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    env.variables["TOVRANE_PATH"] = scratch / "install";
    scratch.Write("install/tovrane/res/tovrane.ini",
                  "[Parameters]\r\nData Folder=" + (scratch / "data/") + "\r\n");
    CreateFolders(scratch / "data/Quillory/res");
    // 2022-01-31 14:05:30 UTC
    env.now = std::chrono::system_clock::from_time_t(1643637930);
  }
  void TearDown() override { ResetDataRootForTesting(); }
  std::string Log() { return ReadWholeFile(scratch / "data/Quillory/res/ql.log").value_or(""); }

  ScratchFolder scratch;
  FakeEnv env;
};

TEST_F(ActivityLogTest, LinesAreTimeStampMessageCrLf) {
  WriteLog(env, "Failed to open Excel document: /home/u/a.xls");
  // A message's own CR LF is kept, and WriteLog adds another after it.
  WriteLog(env, "ends with its own line end\r\n");
  // The message bytes go out unchanged, with no UTF-8 cleaning.
  WriteLog(env, "bytes \xe9\xff kept");
  EXPECT_EQ(Log(),
            "01-31-22: 14:05Failed to open Excel document: /home/u/a.xls\r\n"
            "01-31-22: 14:05ends with its own line end\r\n\r\n"
            "01-31-22: 14:05bytes \xe9\xff kept\r\n");
}

TEST_F(ActivityLogTest, LineIsLostWhileAnotherHolderHasTheLog) {
  WriteLog(env, "first");
  int holder = ::open((scratch / "data/Quillory/res/ql.log").c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  // This descriptor holds a blocking exclusive flock, so WriteLog's LOCK_NB attempt fails and
  // "lost" is dropped. After close, "third" is written.
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  WriteLog(env, "lost");
  ::close(holder);
  WriteLog(env, "third");
  EXPECT_EQ(Log(), "01-31-22: 14:05first\r\n01-31-22: 14:05third\r\n");
}

TEST_F(ActivityLogTest, MissingFolderLosesTheLineSilently) {
  ScratchFolder other;
  ResetDataRootForTesting();
  // The ini now points at a folder that was never created. Since open does not create folders, no
  // log appears and no error is raised.
  scratch.Write("install/tovrane/res/tovrane.ini",
                "[Parameters]\r\nData Folder=" + (other / "nothing/") + "\r\n");
  WriteLog(env, "nowhere to go");
  EXPECT_FALSE(FileExists(other / "nothing/Quillory/res/ql.log"));
}

}  // namespace
}  // namespace quillory
