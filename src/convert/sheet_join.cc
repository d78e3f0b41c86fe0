#include "convert/sheet_join.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "convert/excel_converter.h"
#include "env/activity_log.h"
#include "platform/file_system.h"

namespace quillory {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct BufferFree {
  void operator()(char* buffer) const { std::free(buffer); }
};

}  // namespace

int JoinSheetFiles(Env& env, const std::string& target, unsigned sheetCount, bool deleteParts) {
  DeleteFile(target);
  MoveFileNoReplace(excel::SheetFileName(target, 1), target);

  // Append mode: created when missing, never truncated, every write at its end.
  File joined(std::fopen(target.c_str(), "ab"));
  if (!joined) return 0;

  for (unsigned i = 2; i <= sheetCount; ++i) {
    const std::string sheetFile = excel::SheetFileName(target, i);
    File sheet(std::fopen(sheetFile.c_str(), "rb"));
    if (!sheet) {
      // A sheet Excel did not write is no error of the file system.
      if (errno != ENOENT) WriteLog(env, "Failed to open textfile: " + sheetFile);
      return 0;
    }

    struct stat status {};
    if (fstat(fileno(sheet.get()), &status) != 0 || status.st_size < 0) {
      WriteLog(env, "Failed to read textfile: " + sheetFile);
      return 0;
    }
    const size_t size = static_cast<size_t>(status.st_size);
    // calloc: zero-filled, and a huge sheet fails here instead of later.
    std::unique_ptr<char, BufferFree> buffer(static_cast<char*>(std::calloc(size + 1, 1)));
    if (!buffer) return 0;

    const size_t read = std::fread(buffer.get(), 1, size, sheet.get());
    if (std::ferror(sheet.get())) {
      WriteLog(env, "Failed to read textfile: " + sheetFile);
      return 0;
    }
    sheet.reset();
    if (deleteParts) DeleteFile(sheetFile);

    // Only the bytes read: a sheet that shrank meanwhile adds no zero bytes.
    if (std::fwrite("\r\n", 1, 2, joined.get()) == 2) {
      std::fwrite(buffer.get(), 1, read, joined.get());
    }
    std::fflush(joined.get());
    std::clearerr(joined.get());
  }
  return 1;
}

}  // namespace quillory
