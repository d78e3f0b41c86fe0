/*
 * Classifies a document by testing its leading bytes in a fixed order and returning the first
 * match.
 */
#include "servers/document_format.h"

#include "servers/compound_file.h"
#include "servers/rtf_reader.h"

namespace quillory {

DocumentFormat DetectDocumentFormat(std::string_view bytes) {
  if (bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4)) return DocumentFormat::kZip;
  if (LooksLikeCompoundFile(bytes)) return DocumentFormat::kCompound;
  if (LooksLikeRtf(bytes)) return DocumentFormat::kRtf;
  if (bytes.substr(0, 4) == "\xFFWPC") return DocumentFormat::kWordPerfect;
  // PDF allows junk before the marker within the first kilobyte.
  if (bytes.substr(0, 1024).find("%PDF-") != std::string_view::npos) return DocumentFormat::kPdf;
  if (bytes.substr(0, 2) == "\xFF\xFE") return DocumentFormat::kUtf16Text;
  // This zero-byte test is the loosest, so it runs last. Only the first 64 KiB are scanned, so a
  // zero byte further on still yields kText.
  if (bytes.substr(0, 65536).find('\0') == std::string_view::npos) return DocumentFormat::kText;
  return DocumentFormat::kUnknown;
}

}  // namespace quillory
