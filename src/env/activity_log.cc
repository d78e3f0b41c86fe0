/*
 * Appends one time-stamped line to the shared activity log. The file is opened for each line, and
 * the line is written only when a non-blocking exclusive flock succeeds. The stamp uses local
 * time.
 */
#include "env/activity_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <ctime>

#include "env/folders.h"

namespace quillory {

std::string FormatLogTimeStamp(std::chrono::system_clock::time_point now) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return {};
  char buffer[128];
  // Example: 2022-01-31 14:05 gives "01-31-22: 14:05". No separator is added before the message.
  // If strftime fails, length is 0 and the stamp is empty.
  size_t length = std::strftime(buffer, sizeof buffer, "%m-%d-%y: %H:%M", &local);
  return std::string(buffer, length);
}

void WriteLog(Env& env, const std::string& message) {
  const std::string path = GetDataRoot(env, GetInstallRoot(env)) + "Quillory/res/ql.log";
  // O_CREAT creates the file but not its folders, so a missing folder makes open fail and the line
  // is dropped.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return;
  // The log has one writer at a time: a holder elsewhere costs us this line.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return;
  }
  std::string line = FormatLogTimeStamp(env.Now()) + message + "\r\n";
  // The seek to the end happens after the lock is taken, so each line lands after the last one
  // written. The write result is ignored.
  if (::lseek(fd, 0, SEEK_END) >= 0) {
    ssize_t ignored = ::write(fd, line.data(), line.size());
    (void)ignored;
  }
  ::close(fd);
}

}  // namespace quillory
