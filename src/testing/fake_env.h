#pragma once
// FakeEnv: an Env for tests. Variables, the executable path and the version
// seams are plain members; launches are recorded and answered by optional
// callbacks (which may write the files a real program would leave); message
// boxes are recorded and pre-answered; the clock is set by hand and Sleep
// advances it. Not thread-safe beyond what its users need (a mutex guards the
// records).

#include <map>
#include <mutex>

#include "platform/env.h"

namespace quillory {

class FakeEnv : public Env {
 public:
  struct Message {
    std::string text;
    MessageBoxKind kind;
  };

  std::map<std::string, std::string> variables;
  std::string executablePath = "/opt/quillory/Quillory/quillory";
  bool isWindows9x = false;
  bool isWindows2000OrLater = true;
  bool componentRuntimeOk = true;

  // Called for every Launch; return false to make the start fail.
  std::function<bool(const LaunchRequest&)> onLaunch;
  // Answer of WaitForProcess (true: the program ended in time).
  bool processEndsInTime = true;
  // Called for every RunCapture; default: exit code 0, no output.
  std::function<Result<CaptureResult>(const LaunchRequest&)> onRunCapture;
  // Answer to every message box.
  MessageBoxAnswer messageAnswer = MessageBoxAnswer::kOk;
  std::chrono::system_clock::time_point now{std::chrono::seconds(1'600'000'000)};

  // What happened.
  std::vector<LaunchRequest> launches;
  std::vector<std::pair<int, int64_t>> waits;  // pid, time-out
  std::vector<LaunchRequest> captures;
  std::vector<std::string> lockNames;
  std::vector<int64_t> lockWaits;  // time-outs asked of Wait
  int lockReleases = 0;
  std::vector<Message> messages;
  std::vector<int64_t> sleeps;

  std::optional<std::string> GetVariable(const std::string& name) override;
  std::string ExecutablePath() override { return executablePath; }
  bool IsWindows9x() override { return isWindows9x; }
  bool IsWindows2000OrLater() override { return isWindows2000OrLater; }
  bool InitializeComponentRuntime() override { return componentRuntimeOk; }
  Result<ProcessId> Launch(const LaunchRequest& request) override;
  bool WaitForProcess(ProcessId process, int64_t timeoutMs) override;
  Result<CaptureResult> RunCapture(const LaunchRequest& request, int64_t timeoutMs,
                                   size_t maxOutputBytes) override;
  std::unique_ptr<NamedLock> CreateNamedLock(std::string_view name) override;
  MessageBoxAnswer ShowMessage(std::string_view text, MessageBoxKind kind) override;
  std::chrono::system_clock::time_point Now() override { return now; }
  void Sleep(int64_t milliseconds) override;

 private:
  std::mutex m_mutex;
  int m_nNextPid = 1000;
};

// A fresh scratch folder under the system's temporary folder, removed with
// everything in it when the object goes. Path() ends without '/'.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return m_strPath; }
  // Path() + "/" + relative
  std::string operator/(std::string_view relative) const;
  // Writes a file (creating its folders) and returns its path.
  std::string Write(std::string_view relative, std::string_view contents) const;

 private:
  std::string m_strPath;
};

}  // namespace quillory
