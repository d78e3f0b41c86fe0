/*
 * Runs real programs (pwd, sh, ls, sleep, yes) through DefaultEnv to check the working folder,
 * environment merging, descriptor and process-group isolation, time-outs, the output cap, the
 * named lock across two processes and the message-box fallback. Capture wraps RunCapture with a
 * 10-second time-out and a 1 MiB cap (1 << 20 bytes), returning the output or, on failure, an
 * empty string.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/env.h"
#include "platform/file_system.h"
#include "testing/fake_env.h"

namespace quillory {
namespace {

std::string Capture(std::vector<std::string> arguments, std::string folder = {},
                    std::vector<std::string> extra = {}) {
  LaunchRequest request;
  request.arguments = std::move(arguments);
  request.workingFolder = std::move(folder);
  request.extraEnvironment = std::move(extra);
  Result<CaptureResult> result = DefaultEnv().RunCapture(request, 10000, 1 << 20);
  EXPECT_TRUE(result.ok()) << result.status().message();
  return result.ok() ? result->output : std::string();
}

TEST(PosixEnv, StartsInTheGivenFolderWithOurEnvironment) {
  ScratchFolder scratch;
  // pwd prints the resolved path, so the scratch path is resolved too before comparing.
  char* real = realpath(scratch.Path().c_str(), nullptr);
  EXPECT_EQ(Capture({"pwd"}, scratch.Path()), std::string(real) + "\n");
  free(real);
  ::setenv("QUILLORY_TEST_INHERITED", "kept", 1);
  // The first variable reaches the child from our own environment, the second from
  // extraEnvironment.
  EXPECT_EQ(Capture({"sh", "-c", "echo $QUILLORY_TEST_INHERITED $QUILLORY_TEST_ADDED"}, {},
                    {"QUILLORY_TEST_ADDED=added"}),
            "kept added\n");
}

TEST(PosixEnv, ChildGetsItsOwnProcessGroupAndNoStrayDescriptors) {
  // Left open in this process to show that closefrom keeps it out of the child.
  int stray = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(stray, 3);
  std::string fds = Capture({"ls", "-1", "/proc/self/fd"});
  ::close(stray);
  EXPECT_EQ(fds, "0\n1\n2\n3\n");  // 3 is ls's own listing of the folder
  // $$ is the shell's pid and field 5 of its stat line is its process group; equal lines show the
  // child leads its own group.
  std::string ids = Capture({"sh", "-c", "echo $$; cut -d' ' -f5 /proc/$$/stat"});
  size_t newline = ids.find('\n');
  ASSERT_NE(newline, std::string::npos);
  EXPECT_EQ(ids.substr(0, newline + 1), ids.substr(newline + 1));
}

TEST(PosixEnv, TimeOutLeavesTheProgramRunningAndNoZombieBehind) {
  LaunchRequest request;
  request.arguments = {"sleep", "30"};
  Result<ProcessId> started = DefaultEnv().Launch(request);
  ASSERT_TRUE(started.ok());
  EXPECT_FALSE(DefaultEnv().WaitForProcess(*started, 100));
  EXPECT_EQ(::kill(started->pid, 0), 0);  // still running
  ::kill(started->pid, SIGKILL);
  EXPECT_TRUE(DefaultEnv().WaitForProcess(*started, 10000));
  // Reaped by the runner: the pid is gone, not a zombie.
  for (int i = 0; i < 100 && ::kill(started->pid, 0) == 0; ++i) ::usleep(10000);
  EXPECT_NE(::kill(started->pid, 0), 0);
}

TEST(PosixEnv, MissingProgramFailsAtOnce) {
  LaunchRequest request;
  // Covers a path containing '/', a PATH lookup and a missing working folder.
  request.arguments = {"/nonexistent/program"};
  EXPECT_FALSE(DefaultEnv().Launch(request).ok());
  request.arguments = {"no-such-program-anywhere-quillory"};
  EXPECT_FALSE(DefaultEnv().Launch(request).ok());
  request.arguments = {"pwd"};
  request.workingFolder = "/nonexistent/folder";
  EXPECT_FALSE(DefaultEnv().Launch(request).ok());
}

TEST(PosixEnv, CaptureKillsAtTimeOutAndAtTheOutputCap) {
  LaunchRequest request;
  request.arguments = {"sh", "-c", "echo started; sleep 30"};
  // Output read before the 200 ms time-out is kept in the result.
  Result<CaptureResult> slow = DefaultEnv().RunCapture(request, 200, 1000);
  ASSERT_TRUE(slow.ok());
  EXPECT_TRUE(slow->timedOut);
  EXPECT_EQ(slow->output, "started\n");

  request.arguments = {"yes"};
  // yes never stops, so the output ends exactly at the 4096-byte cap.
  Result<CaptureResult> chatty = DefaultEnv().RunCapture(request, 10000, 4096);
  ASSERT_TRUE(chatty.ok());
  EXPECT_TRUE(chatty->truncated);
  EXPECT_EQ(chatty->output.size(), 4096u);

  request.arguments = {"sh", "-c", "exit 3"};
  EXPECT_EQ(DefaultEnv().RunCapture(request, 10000, 10)->exitCode, 3);
}

TEST(PosixEnv, NamedLockSerialisesTwoProcesses) {
  // The pid in the name keeps concurrent test runs apart.
  const std::string name = "QuilloryTest Lock " + std::to_string(::getpid());
  int toChild[2], toParent[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(toParent), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // Handshake over two pipes: the child takes the lock and reports y, and the parent's own lock
  // then fails within 50 ms. r makes the child release and acknowledge, the parent then takes the
  // lock, and x lets the child exit.
  if (child == 0) {
    auto lock = DefaultEnv().CreateNamedLock(name);
    bool owned = lock && lock->Wait(5000);
    char c = owned ? 'y' : 'n';
    (void)!::write(toParent[1], &c, 1);
    (void)!::read(toChild[0], &c, 1);  // hold until told
    lock->Release();
    (void)!::write(toParent[1], &c, 1);
    (void)!::read(toChild[0], &c, 1);
    // _exit skips the test framework's exit handlers in the forked copy.
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(toParent[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  auto lock = DefaultEnv().CreateNamedLock(name);
  ASSERT_TRUE(lock);
  EXPECT_FALSE(lock->Wait(50));  // the other process holds it
  ASSERT_EQ(::write(toChild[1], "r", 1), 1);
  ASSERT_EQ(::read(toParent[0], &c, 1), 1);
  EXPECT_TRUE(lock->Wait(5000));
  lock->Release();
  ASSERT_EQ(::write(toChild[1], "x", 1), 1);
  ::waitpid(child, nullptr, 0);
  std::string file = "/tmp/" + name + ".lock";
  ::unlink(file.c_str());
}

TEST(PosixEnv, MessageBoxWithoutDisplayAnswersTheDefault) {
  // With no presenter installed, each text goes to standard error followed by a newline.
  testing::internal::CaptureStderr();
  EXPECT_EQ(DefaultEnv().ShowMessage("Proceed?", MessageBoxKind::kYesNo), MessageBoxAnswer::kNo);
  EXPECT_EQ(DefaultEnv().ShowMessage("Done.", MessageBoxKind::kOk), MessageBoxAnswer::kOk);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Proceed?\nDone.\n");
}

}  // namespace
}  // namespace quillory
