#pragma once
// Reads one document from disk and turns it into indexable UTF-8 text:
// HTML pages give their title and visible text, plain text is taken as UTF-8
// and read as Windows-1252 when it is not valid UTF-8 (UTF-16 with a BOM is
// understood too). Reads are capped, so a 200 MB file costs at most the cap.
// Stateless; safe from any thread. Fails (Status) for a file that cannot be
// read or that holds binary data rather than text.

#include <cstddef>
#include <string>

#include "platform/status.h"

namespace quillory::engine {

enum class DocumentFormat {
  kPlainText,  // always plain text (".txt" and the text-type list)
  kSniff,      // HTML when the bytes begin with markup, plain text otherwise
};

struct ExtractedDocument {
  std::string title;  // empty when the document names none
  std::string text;   // valid UTF-8, at most the cap
  bool isHtml = false;
  bool wasCut = false;  // the document held more than the cap
};

// maxTextBytes caps the text kept; the bytes read from disk are capped at a
// small multiple of it (markup takes room).
Result<ExtractedDocument> ReadDocument(const std::string& path, DocumentFormat format,
                                       size_t maxTextBytes);

// The same over bytes already in memory (fileWasCut: the bytes are a capped
// prefix of a longer file).
Result<ExtractedDocument> ExtractDocument(std::string bytes, DocumentFormat format,
                                          size_t maxTextBytes, bool fileWasCut);

}  // namespace quillory::engine
