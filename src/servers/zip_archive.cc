/*
 * Wraps libzip around the object's own copy of the archive bytes. Open builds the source and the
 * archive and checks the entry count. ReadEntry finds a part ignoring case, then inflates it in 64
 * KiB chunks, counting the real output against the per-entry and per-archive caps. ResolvePartName
 * turns a relationship target into a normalised part name.
 */
#include "servers/zip_archive.h"

#include <zip.h>

#include <vector>

namespace quillory {

CZipArchive::CZipArchive(std::string bytes, const ZipLimits& limits)
    : m_strBytes(std::move(bytes)), m_limits(limits) {}

CZipArchive::~CZipArchive() {
  if (m_archive != nullptr) zip_discard(m_archive);
}

Result<std::unique_ptr<CZipArchive>> CZipArchive::Open(std::string bytes, const ZipLimits& limits) {
  // The object is built before libzip sees the buffer, so the bytes live in the object's own
  // string, which outlives the libzip archive that points into it.
  std::unique_ptr<CZipArchive> archive(new CZipArchive(std::move(bytes), limits));
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source =
      zip_source_buffer_create(archive->m_strBytes.data(), archive->m_strBytes.size(), 0, &error);
  if (source == nullptr) {
    zip_error_fini(&error);
    return Result<std::unique_ptr<CZipArchive>>::Error("cannot read the ZIP package");
  }
  // ZIP_CHECKCONS compares the central directory with the local headers, so a
  // cut or patched archive is refused here rather than half read.
  archive->m_archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive->m_archive == nullptr) {
    std::string reason = zip_error_strerror(&error);
    // When the open fails, the source still belongs to the caller and must be freed here; when it
    // succeeds, the archive owns it.
    zip_source_free(source);
    zip_error_fini(&error);
    return Result<std::unique_ptr<CZipArchive>>::Error("damaged ZIP package (" + reason + ")");
  }
  zip_error_fini(&error);
  zip_int64_t entries = zip_get_num_entries(archive->m_archive, 0);
  // A negative count is treated as a failure too. Returning here destroys the archive object, and
  // its destructor discards the libzip handle.
  if (entries < 0 || static_cast<uint64_t>(entries) > limits.maxEntries) {
    return Result<std::unique_ptr<CZipArchive>>::Error(
        "the ZIP package has too many entries (" + std::to_string(entries) + ", at most " +
        std::to_string(limits.maxEntries) + " are read)");
  }
  return archive;
}

std::optional<int64_t> CZipArchive::Locate(std::string_view name) const {
  std::string wanted(name);
  // A leading slash is dropped, so the absolute name "/word/document.xml" matches the stored
  // "word/document.xml".
  if (!wanted.empty() && wanted.front() == '/') wanted.erase(0, 1);
  zip_int64_t index = zip_name_locate(m_archive, wanted.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
  if (index < 0) return std::nullopt;
  return index;
}

bool CZipArchive::HasEntry(std::string_view name) const { return Locate(name).has_value(); }

Result<std::string> CZipArchive::ReadEntry(std::string_view name) {
  std::optional<int64_t> index = Locate(name);
  if (!index) return Result<std::string>::Error("the package has no part " + std::string(name));
  zip_stat_t stat;
  zip_stat_init(&stat);
  // A declared size already past a cap is refused before any inflation. A missing or small
  // declared size still passes through the per-chunk check below.
  if (zip_stat_index(m_archive, static_cast<zip_uint64_t>(*index), 0, &stat) == 0 &&
      (stat.valid & ZIP_STAT_SIZE) != 0 &&
      (stat.size > m_limits.maxEntryBytes ||
       m_nInflatedTotal + stat.size > m_limits.maxTotalBytes)) {
    return Result<std::string>::Error(
        "part " + std::string(name) +
        " expands past the size limit of the reader (a ZIP bomb or a huge document)");
  }
  zip_file_t* file = zip_fopen_index(m_archive, static_cast<zip_uint64_t>(*index), 0);
  if (file == nullptr) {
    zip_error_t* error = zip_get_error(m_archive);
    std::string reason = zip_error_strerror(error);
    // Encryption gets a plain reason in place of libzip's text. Clearing the error keeps it from
    // being reported by later calls.
    if (zip_error_code_zip(error) == ZIP_ER_NOPASSWD) reason = "the part is encrypted";
    zip_error_clear(m_archive);
    return Result<std::string>::Error("cannot read part " + std::string(name) + " (" + reason +
                                      ")");
  }
  std::string data;
  std::vector<char> buffer(1 << 16);
  std::string failure;
  while (true) {
    zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
    if (got < 0) {
      failure = "damaged part " + std::string(name) + " (" +
                zip_error_strerror(zip_file_get_error(file)) + ")";
      break;
    }
    if (got == 0) break;
    uint64_t n = static_cast<uint64_t>(got);
    // The declared size may lie: the real output is what counts.
    if (data.size() + n > m_limits.maxEntryBytes || m_nInflatedTotal + n > m_limits.maxTotalBytes) {
      failure = "part " + std::string(name) +
                " expands past the size limit of the reader (a ZIP bomb or a huge document)";
      break;
    }
    // The total grows across every ReadEntry call, so reading the same part twice counts it twice
    // against maxTotalBytes.
    m_nInflatedTotal += n;
    data.append(buffer.data(), n);
  }
  zip_fclose(file);
  if (!failure.empty()) return Result<std::string>::Error(failure);
  return data;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Decodes escapes and turns backslashes into slashes. The result is joined to the source folder
// unless it starts with a slash. Empty and "." segments are dropped, and each ".." removes the
// segment before it. For example, "../media/a%20b.png" from "word/document.xml" gives "media/a
// b.png", and "../../x" gives "x".
std::string ResolvePartName(std::string_view sourcePart, std::string_view target) {
  std::string decoded;
  for (size_t i = 0; i < target.size(); ++i) {
    // An escape needs two hex digits after the percent sign; a "%2" at the end, or "%zz", is kept
    // literally.
    if (target[i] == '%' && i + 2 < target.size() && HexValue(target[i + 1]) >= 0 &&
        HexValue(target[i + 2]) >= 0) {
      decoded.push_back(static_cast<char>(HexValue(target[i + 1]) * 16 + HexValue(target[i + 2])));
      i += 2;
    } else {
      decoded.push_back(target[i] == '\\' ? '/' : target[i]);
    }
  }
  std::string joined;
  if (!decoded.empty() && decoded.front() == '/') {
    joined = decoded.substr(1);
  } else {
    size_t slash = sourcePart.rfind('/');
    joined = (slash == std::string_view::npos ? std::string()
                                              : std::string(sourcePart.substr(0, slash + 1))) +
             decoded;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    std::string piece = joined.substr(start, end - start);
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& piece : parts) {
    if (!result.empty()) result.push_back('/');
    result += piece;
  }
  return result;
}

}  // namespace quillory
