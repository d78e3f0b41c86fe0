#pragma once
// Read-only access to a ZIP archive held in memory (the OOXML package of a
// .docx, .xlsx or .pptx), with the limits that keep a hostile archive from
// exhausting memory: a cap on the number of entries and on the bytes inflated
// (per entry and for the whole archive). The sizes an archive declares are
// not trusted: inflation stops as soon as the real output passes a cap.
//
// One object per document, used by one thread. Failures come back as Status
// with a message fit for a server error's description.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"

struct zip;

namespace quillory {

struct ZipLimits {
  uint64_t maxEntries = 10000;
  uint64_t maxEntryBytes = 64ull << 20;   // one part, inflated
  uint64_t maxTotalBytes = 256ull << 20;  // all parts read from one archive
};

class CZipArchive {
 public:
  // Takes the archive's bytes. Fails on a damaged archive (a truncated file
  // among them) or one with more entries than allowed.
  static Result<std::unique_ptr<CZipArchive>> Open(std::string bytes, const ZipLimits& limits);
  ~CZipArchive();
  CZipArchive(const CZipArchive&) = delete;
  CZipArchive& operator=(const CZipArchive&) = delete;

  bool HasEntry(std::string_view name) const;
  // The inflated part; an error when it is missing, damaged, encrypted or
  // would pass a cap. Part names match case-insensitively, as OOXML wants.
  Result<std::string> ReadEntry(std::string_view name);

 private:
  CZipArchive(std::string bytes, const ZipLimits& limits);
  std::optional<int64_t> Locate(std::string_view name) const;

  std::string m_strBytes;  // libzip reads from this buffer; it never moves
  ZipLimits m_limits;
  zip* m_archive = nullptr;
  uint64_t m_nInflatedTotal = 0;
};

// The part a relationship target points at, from the folder of the part
// that holds the relationship ("word/" for "word/document.xml"): "/x" is
// absolute, "../x" climbs, %XX escapes are decoded.
std::string ResolvePartName(std::string_view sourcePart, std::string_view target);

}  // namespace quillory
