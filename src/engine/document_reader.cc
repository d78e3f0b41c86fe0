#include "engine/document_reader.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "engine/html_text.h"
#include "engine/text_decode.h"
#include "platform/text_encoding.h"

namespace quillory::engine {

namespace {

// Markup usually takes a third or more of an HTML file; reading three times
// the text cap keeps almost all of a large page's text.
constexpr size_t kHtmlReadFactor = 3;

// Text has no zero bytes and few control characters; a file with either in
// its first block is a program, an image or an archive with a text name.
bool LooksBinary(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, 64 * 1024);
  size_t controls = 0;
  for (char ch : head) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == 0) return true;
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v' && c != 0x1B) {
      ++controls;
    }
  }
  return controls * 10 > head.size();
}

}  // namespace

Result<ExtractedDocument> ExtractDocument(std::string bytes, DocumentFormat format,
                                          size_t maxTextBytes, bool fileWasCut) {
  if (HasUtf16Bom(bytes)) bytes = DecodeUtf16Text(bytes);
  if (LooksBinary(bytes)) return Result<ExtractedDocument>::Error("holds binary data, not text");

  ExtractedDocument document;
  document.wasCut = fileWasCut;
  if (format == DocumentFormat::kSniff && BeginsWithMarkup(bytes)) {
    document.isHtml = true;
    const std::string utf8 = DecodeDeclaredText(bytes, FindDeclaredCharset(bytes), fileWasCut);
    bytes.clear();
    bytes.shrink_to_fit();
    HtmlText html = ExtractHtmlText(utf8);
    document.title = std::move(html.title);
    document.text = std::move(html.body);
  } else {
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    document.text = DecodeUnknownText(bytes, fileWasCut);
  }
  if (document.text.size() > maxTextBytes) {
    document.text.resize(CutUtf8(document.text, maxTextBytes).size());
    document.wasCut = true;
  }
  return document;
}

Result<ExtractedDocument> ReadDocument(const std::string& path, DocumentFormat format,
                                       size_t maxTextBytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return Result<ExtractedDocument>::Error(std::string("cannot be opened: ") +
                                            std::strerror(errno));
  }
  // Enough for HTML at its factor and for UTF-16 (two bytes a character).
  const size_t readCap =
      maxTextBytes * (format == DocumentFormat::kSniff ? kHtmlReadFactor : 2) + 1;
  std::string bytes;
  size_t chunk = 64 * 1024;
  while (bytes.size() < readCap) {
    const size_t want = std::min(chunk, readCap - bytes.size());
    const size_t before = bytes.size();
    bytes.resize(before + want);
    file.read(bytes.data() + before, static_cast<std::streamsize>(want));
    bytes.resize(before + static_cast<size_t>(file.gcount()));
    if (file.bad()) {
      return Result<ExtractedDocument>::Error(std::string("cannot be read: ") +
                                              std::strerror(errno));
    }
    if (file.eof()) break;
    chunk = std::min<size_t>(chunk * 2, 16 * 1024 * 1024);
  }
  const bool wasCut = bytes.size() >= readCap;
  if (wasCut) bytes.resize(readCap - 1);
  return ExtractDocument(std::move(bytes), format, maxTextBytes, wasCut);
}

}  // namespace quillory::engine
