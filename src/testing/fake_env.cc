/*
 * Implements FakeEnv's recording methods and ScratchFolder. The Env calls append what they were
 * asked to the public record members under m_mutex and return the answer a test put in a public
 * member. Launch and RunCapture pass the request to optional callbacks, which run outside the
 * lock. Locks handed out write their waits and releases into the same env. ScratchFolder creates a
 * unique folder under the system's temporary folder and deletes it, with everything in it, when it
 * is destroyed.
 */
#include "testing/fake_env.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quillory {

namespace {
// Keeps a reference to the env that made it, so the env must outlive every lock it hands out. Wait
// returns true at once and only records the time-out it was given.
class FakeLock : public NamedLock {
 public:
  explicit FakeLock(FakeEnv& env) : m_env(env) {}
  bool Wait(int64_t timeoutMs) override {
    m_env.lockWaits.push_back(timeoutMs);
    return true;
  }
  void Release() override { ++m_env.lockReleases; }

 private:
  FakeEnv& m_env;
};
}  // namespace

// An unset name gives nullopt, which is kept apart from a variable set to an empty value.
std::optional<std::string> FakeEnv::GetVariable(const std::string& name) {
  auto it = variables.find(name);
  if (it == variables.end()) return std::nullopt;
  return it->second;
}

// The request is recorded before onLaunch is consulted, so failed starts also appear in launches.
// The mutex is not held while onLaunch runs, so the callback may call back into the env. Process
// ids count up from 1000 and only successful starts use one: two successes give 1000, then 1001.
Result<ProcessId> FakeEnv::Launch(const LaunchRequest& request) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    launches.push_back(request);
  }
  if (onLaunch && !onLaunch(request)) return Result<ProcessId>::Error("start failed");
  std::lock_guard<std::mutex> lock(m_mutex);
  return ProcessId{m_nNextPid++};
}

// The pid is recorded but not checked against earlier launches.
bool FakeEnv::WaitForProcess(ProcessId process, int64_t timeoutMs) {
  std::lock_guard<std::mutex> lock(m_mutex);
  waits.emplace_back(process.pid, timeoutMs);
  return processEndsInTime;
}

// The time-out and output cap are ignored. Without onRunCapture the result is exit code 0 and
// otherwise default-constructed.
Result<CaptureResult> FakeEnv::RunCapture(const LaunchRequest& request, int64_t, size_t) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    captures.push_back(request);
  }
  if (onRunCapture) return onRunCapture(request);
  CaptureResult result;
  result.exitCode = 0;
  return result;
}

// Each call makes an independent lock, so asking for the same name twice gives two locks whose
// waits both succeed.
std::unique_ptr<NamedLock> FakeEnv::CreateNamedLock(std::string_view name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  lockNames.emplace_back(name);
  return std::make_unique<FakeLock>(*this);
}

MessageBoxAnswer FakeEnv::ShowMessage(std::string_view text, MessageBoxKind kind) {
  std::lock_guard<std::mutex> lock(m_mutex);
  messages.push_back({std::string(text), kind});
  return messageAnswer;
}

// Moves the hand-set clock forward, so code that polls Now() between sleeps sees time pass:
// Sleep(250) makes Now() 250 ms later.
void FakeEnv::Sleep(int64_t milliseconds) {
  std::lock_guard<std::mutex> lock(m_mutex);
  sleeps.push_back(milliseconds);
  now += std::chrono::milliseconds(milliseconds);
}

// mkdtemp replaces the XXXXXX in place and creates the folder. If it fails, the unreplaced pattern
// becomes the path and no folder exists.
ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quillory-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  m_strPath = made ? made : pattern;
}

// Every filesystem error goes into ignored, so the destructor never throws.
ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(
           m_strPath, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Owner rights are added while the folder is the current entry, before increment tries to open
    // it, so a folder left without rights can still be entered and emptied. Symlinked folders are
    // left alone, so their targets outside the scratch folder keep their modes.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(m_strPath, ignored);
}

// Joins with exactly one '/' and does not normalise. A relative path that starts with '/' gives a
// double slash.
std::string ScratchFolder::operator/(std::string_view relative) const {
  return m_strPath + "/" + std::string(relative);
}

// Parent folders are created first and an existing file is truncated. Write failures are not
// reported: the path is returned whatever happened.
std::string ScratchFolder::Write(std::string_view relative, std::string_view contents) const {
  std::filesystem::path path = *this / relative;
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  return path.string();
}

}  // namespace quillory
