// The real Env on Linux: posix_spawn for programs, flock for named locks.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include "platform/env.h"

extern char** environ;

namespace quillory {

namespace {

std::mutex g_presenterMutex;
// Written by SetMessagePresenter and read by ShowMessage, both only under g_presenterMutex.
MessagePresenter g_presenter;

// The environment block handed to a new program: ours, with the request's
// additions replacing entries of the same name.
std::vector<std::string> BuildEnvironment(const std::vector<std::string>& extra) {
  // A name is the text before the first '=', and an entry without '=' counts whole as its name.
  // With PATH=/bin inherited and PATH=/x requested, the inherited entry is dropped and PATH=/x is
  // appended; requested entries keep their order at the end.
  std::vector<std::string> block;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const std::string& add : extra) {
      if (std::string_view(add).substr(0, add.find('=')) == name) {
        replaced = true;
        break;
      }
    }
    if (!replaced) block.emplace_back(text);
  }
  for (const std::string& add : extra) block.push_back(add);
  return block;
}

// The pointers point into the strings, so the vector must stay alive and unchanged until the
// spawn; the closing nullptr ends the array as exec expects.
std::vector<char*> PointerArray(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Spawns the request with stdout optionally redirected to outputFd.
// Returns the pid or the errno of the failure.
Result<ProcessId> Spawn(const LaunchRequest& request, int outputFd) {
  if (request.arguments.empty() || request.arguments[0].empty())
    return Result<ProcessId>::Error("no program named");

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);

  // Capturing also puts standard input and error on /dev/null, even for a shown request; only a
  // shown launch without capture inherits all three.
  if (request.hidden || outputFd >= 0) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // dup2 gives descriptor 1 a copy without close-on-exec, so the pipe reaches the program only
    // as its standard output.
    if (outputFd >= 0)
      posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    else
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  if (!request.workingFolder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder.c_str());
  // Nothing beyond the three standard descriptors reaches the new program.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  // The child starts with no blocked signals and default handling of these five, whatever this
  // process blocks or ignores.
  sigset_t noSignals;
  sigemptyset(&noSignals);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attributes, &noSignals);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Group 0 makes the child lead a group numbered by its own pid, which RunCapture's kill(-pid)
  // relies on.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> arguments = request.arguments;
  std::vector<char*> argv = PointerArray(arguments);
  std::vector<std::string> environment = BuildEnvironment(request.extraEnvironment);
  std::vector<char*> envp = PointerArray(environment);

  pid_t pid = -1;
  const std::string& program = request.arguments[0];
  // A name containing '/' is used as a path; any other is looked up in PATH.
  int error = program.find('/') != std::string::npos
                  ? posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data())
                  : posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return Result<ProcessId>::Error("cannot start " + program + ": " + std::strerror(error));
  return ProcessId{pid};
}

// Every launched child is reaped by a thread of its own, which records its
// end; waiting is then a wait on that record. A child that runs past a
// time-out is thus still reaped when it ends, and never stays a zombie.
class ChildTable {
 public:
  // The entry is recorded before the reaper thread starts, so a Wait right after Launch finds the
  // pid instead of treating it as unknown.
  void Adopt(pid_t pid) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_ended[pid] = false;
    }
    std::thread([this, pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      std::lock_guard<std::mutex> lock(m_mutex);
      m_ended[pid] = true;
      m_changed.notify_all();
    }).detach();
  }

  // A pid that was never adopted returns true at once. A negative timeout waits for the reaper's
  // mark; otherwise wait_for returns the flag's value when time runs out.
  bool Wait(pid_t pid, int64_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto known = m_ended.find(pid);
    if (known == m_ended.end()) return true;
    auto ended = [&] { return m_ended[pid]; };
    bool result;
    if (timeoutMs < 0) {
      m_changed.wait(lock, ended);
      result = true;
    } else {
      result = m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended);
    }
    return result;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<pid_t, bool> m_ended;
};

ChildTable& Children() {
  static ChildTable* table = new ChildTable();  // lives as long as the reaper threads
  return *table;
}

class FileLock : public NamedLock {
 public:
  explicit FileLock(int fd) : m_fd(fd) {}
  ~FileLock() override { ::close(m_fd); }

  // Polls a non-blocking flock, sleeping 1, 2, 4, 8, 16 and then 20 ms between tries; a negative
  // timeout polls without end. Errors other than contention or interruption give false at once.
  bool Wait(int64_t timeoutMs) override {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int pauseMs = 1;
    while (true) {
      if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) return m_bOwned = true;
      if (errno != EWOULDBLOCK && errno != EINTR) return false;
      if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      pauseMs = std::min(pauseMs * 2, 20);
    }
  }

  void Release() override {
    if (m_bOwned) ::flock(m_fd, LOCK_UN);
    m_bOwned = false;
  }

 private:
  int m_fd;
  bool m_bOwned = false;
};

class PosixEnv : public Env {
 public:
  std::optional<std::string> GetVariable(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  }

  // readlink writes no terminator, so the returned length bounds the string.
  std::string ExecutablePath() override {
    char buffer[4096];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    return std::string(buffer, static_cast<size_t>(length));
  }

  bool IsWindows9x() override { return false; }
  bool IsWindows2000OrLater() override { return true; }
  bool InitializeComponentRuntime() override { return true; }

  // Only a started child is adopted, so each has a reaper thread before WaitForProcess can ask
  // about it.
  Result<ProcessId> Launch(const LaunchRequest& request) override {
    Result<ProcessId> started = Spawn(request, -1);
    if (started.ok()) Children().Adopt(started->pid);
    return started;
  }

  bool WaitForProcess(ProcessId process, int64_t timeoutMs) override {
    if (!process.IsValid()) return true;
    return Children().Wait(process.pid, timeoutMs);
  }

  Result<CaptureResult> RunCapture(const LaunchRequest& request, int64_t timeoutMs,
                                   size_t maxOutputBytes) override {
    int pipeFds[2];
    // O_CLOEXEC keeps both ends out of any program another thread starts meanwhile.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return Result<CaptureResult>::Error("no pipe");
    // The parent's write end is closed right after the spawn, leaving the child as the only
    // writer, so read returns 0 once the child's output closes.
    Result<ProcessId> started = Spawn(request, pipeFds[1]);
    ::close(pipeFds[1]);
    if (!started.ok()) {
      ::close(pipeFds[0]);
      return started.status();
    }
    // This child is not adopted; the blocking waitpid below reaps it.
    const pid_t pid = started->pid;
    CaptureResult result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[65536];
    while (true) {
      int waitMs = -1;
      if (timeoutMs >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
          result.timedOut = true;
          break;
        }
        // Capped at 1,000,000 ms so it fits poll's int. A negative timeout leaves waitMs at -1, so
        // poll waits without limit.
        waitMs = static_cast<int>(std::min<int64_t>(left, 1000000));
      }
      pollfd p{pipeFds[0], POLLIN, 0};
      int ready = ::poll(&p, 1, waitMs);
      if (ready < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (ready == 0) continue;
      ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (got == 0) break;
      // With a cap of 4096, 4000 bytes kept and 200 read, room is 96: those 96 are appended and
      // the capture stops as truncated.
      size_t room = maxOutputBytes - result.output.size();
      if (static_cast<size_t>(got) > room) {
        result.output.append(buffer, room);
        result.truncated = true;
        break;
      }
      result.output.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipeFds[0]);
    // A negative pid signals the whole process group, including programs the child started.
    if (result.timedOut || result.truncated) ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }

  std::unique_ptr<NamedLock> CreateNamedLock(std::string_view name) override {
    std::string fileName(name);
    // Slashes become '_' so the name stays one file directly in /tmp; "a/b" uses /tmp/a_b.lock.
    for (char& c : fileName)
      if (c == '/' || c == '\\') c = '_';
    const std::string path = "/tmp/" + fileName + ".lock";
    // No O_CREAT on an existing file: in a sticky /tmp the kernel refuses a
    // creating open of another user's file, while a plain open works.
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    // If another process creates the file between the two opens, O_EXCL fails with EEXIST and the
    // file is opened plainly instead.
    if (fd < 0 && errno == ENOENT) {
      // umask 0 lets the full 0666 through, so other users can open the lock file for writing.
      mode_t old = ::umask(0);
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      ::umask(old);
      if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    }
    // Another user's file without write access: a read-only descriptor locks as well.
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<FileLock>(fd);
  }

  MessageBoxAnswer ShowMessage(std::string_view text, MessageBoxKind kind) override {
    // Copied under the mutex and called outside it, so a presenter that calls SetMessagePresenter
    // does not deadlock.
    MessagePresenter presenter;
    {
      std::lock_guard<std::mutex> lock(g_presenterMutex);
      presenter = g_presenter;
    }
    if (presenter) return presenter(text, kind);
    std::cerr << text << std::endl;
    return kind == MessageBoxKind::kYesNo ? MessageBoxAnswer::kNo : MessageBoxAnswer::kOk;
  }

  std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now(); }
  void Sleep(int64_t milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

}  // namespace

Env& DefaultEnv() {
  static PosixEnv env;
  return env;
}

void SetMessagePresenter(MessagePresenter presenter) {
  std::lock_guard<std::mutex> lock(g_presenterMutex);
  // An empty function brings back the standard-error fallback, since ShowMessage tests it before
  // calling.
  g_presenter = std::move(presenter);
}

}  // namespace quillory
