#pragma once
// Everything the core asks of the operating system that a test may need to
// answer differently: environment variables, the program's own location, the
// version queries and the component runtime, starting and waiting for
// programs, named locks, message boxes, the clock.
//
// File contents are not behind this interface: the core reads and writes real
// files (file_system.h) and tests use scratch folders.
//
// PosixEnv (DefaultEnv()) is the real one; FakeEnv (src/testing) records
// launches and answers scripted. Both may be shared by threads.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace quillory {

// A started program. pid <= 0 means "no process" (the start failed).
struct ProcessId {
  int pid = -1;
  bool IsValid() const { return pid > 0; }
};

struct LaunchRequest {
  // arguments[0] names the program: a path with a '/', or a name looked up in PATH.
  std::vector<std::string> arguments;
  // Working folder of the new program; empty: the program's own current folder.
  std::string workingFolder;
  // Hidden: standard input, output and error on /dev/null. Shown: the three are
  // inherited. No other descriptor is ever inherited.
  bool hidden = true;
  // "NAME=value" entries added to (or replacing in) the program's environment.
  std::vector<std::string> extraEnvironment;
};

// Outcome of RunCapture: a helper program run to completion with its standard
// output collected.
struct CaptureResult {
  int exitCode = -1;        // -1 when it did not exit normally
  bool timedOut = false;    // killed (with its process group) at the time-out
  bool truncated = false;   // output cut at the cap; the program was killed
  std::string output;       // standard output
};

enum class MessageBoxKind { kOk, kYesNo };
enum class MessageBoxAnswer { kOk, kYes, kNo };

// A machine-wide named lock held by this process. Destroying it releases the
// lock; so does the end of the process.
class NamedLock {
 public:
  virtual ~NamedLock() = default;
  // Waits for ownership at most timeoutMs. True when owned.
  virtual bool Wait(int64_t timeoutMs) = 0;
  // Gives up ownership (no effect when not owned).
  virtual void Release() = 0;
};

class Env {
 public:
  virtual ~Env() = default;

  virtual std::optional<std::string> GetVariable(const std::string& name) = 0;
  // Absolute path of the running executable (/proc/self/exe), empty when unknown.
  virtual std::string ExecutablePath() = 0;

  // The design's version queries: false / true on Linux; tests flip them.
  virtual bool IsWindows9x() = 0;
  virtual bool IsWindows2000OrLater() = 0;
  // The component runtime (OLE) initialisation; always succeeds on Linux.
  virtual bool InitializeComponentRuntime() = 0;

  // Starts a program and returns at once. Own process group, explicit
  // environment, no inherited descriptors. Fails at once when the program is
  // missing or cannot be executed.
  virtual Result<ProcessId> Launch(const LaunchRequest& request) = 0;
  // Waits until the process ends or timeoutMs passes (negative: forever).
  // True when it ended. After a time-out the process keeps running; it is
  // reaped in the background, so no zombie stays behind.
  virtual bool WaitForProcess(ProcessId process, int64_t timeoutMs) = 0;
  // Runs a helper program to completion, collecting at most maxOutputBytes of
  // its standard output (standard input and error on /dev/null). At the
  // time-out, or when the cap is passed, its process group is killed.
  virtual Result<CaptureResult> RunCapture(const LaunchRequest& request, int64_t timeoutMs,
                                           size_t maxOutputBytes) = 0;

  // Creates or opens the machine-wide lock of that name; nullptr when that fails.
  virtual std::unique_ptr<NamedLock> CreateNamedLock(std::string_view name) = 0;

  // A message box: a real one when the program has a display, otherwise the
  // text on standard error and the default answer (OK; No for a question).
  virtual MessageBoxAnswer ShowMessage(std::string_view text, MessageBoxKind kind) = 0;

  virtual std::chrono::system_clock::time_point Now() = 0;
  virtual void Sleep(int64_t milliseconds) = 0;
};

// The real environment of this process.
Env& DefaultEnv();

// Shows message boxes for DefaultEnv() when the program has a display; the
// window layer installs one at start-up. Without one, ShowMessage falls back
// to standard error.
using MessagePresenter = std::function<MessageBoxAnswer(std::string_view, MessageBoxKind)>;
void SetMessagePresenter(MessagePresenter presenter);

// The design's shared helpers.
inline bool IsWindows9x(Env& env) { return env.IsWindows9x(); }
inline bool IsWindows2000OrLater(Env& env) { return env.IsWindows2000OrLater(); }

}  // namespace quillory
