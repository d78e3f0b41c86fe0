#pragma once
// Tells a document's format by its content, never by its name: the servers
// open whatever they are given and decide how to read it from the bytes.

#include <string_view>

namespace quillory {

enum class DocumentFormat {
  kUnknown,   // binary data we cannot read
  kZip,       // an OOXML package (or another ZIP file)
  kCompound,  // a compound file: .doc, .xls, .ppt, or an encrypted OOXML file
  kRtf,
  kPdf,
  kWordPerfect,  // WordPerfect 5 to X (the 0xFF "WPC" prefix)
  kUtf16Text,    // plain text with a UTF-16LE byte-order mark
  kText,         // plain text (no zero bytes at its start)
};

DocumentFormat DetectDocumentFormat(std::string_view bytes);

}  // namespace quillory
