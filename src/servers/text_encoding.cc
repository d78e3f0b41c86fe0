/*
 * Turns code-page bytes into UTF-8 by choosing a converter for each code page, and rewrites every
 * line end as CR LF.
 */
#include "servers/text_encoding.h"

#include <optional>

#include "platform/text_encoding.h"

namespace quillory {

namespace {

// iconv's name for a Windows code page, or nullptr when we do not map it.
const char* IconvName(int codePage) {
  switch (codePage) {
    case 874:
      return "CP874";
    case 932:
      return "CP932";
    case 936:
      return "GBK";
    case 949:
      return "CP949";
    case 950:
      return "BIG5";
    case 1250:
      return "CP1250";
    case 1251:
      return "CP1251";
    case 1253:
      return "CP1253";
    case 1254:
      return "CP1254";
    case 1255:
      return "CP1255";
    case 1256:
      return "CP1256";
    case 1257:
      return "CP1257";
    case 1258:
      return "CP1258";
    case 437:
      return "CP437";
    case 850:
      return "CP850";
    case 10000:
      return "MACINTOSH";
    default:
      return nullptr;
  }
}

}  // namespace

// Pure ASCII input comes back unchanged, whatever the code page. Otherwise 65001 and 28591 each
// get their own converter, and mapped pages go through iconv. An unmapped page, or an iconv
// conversion that yields nothing, falls back to 1252 with undefined bytes replaced.
std::string CodePageToUtf8(std::string_view bytes, int codePage) {
  bool ascii = true;
  for (unsigned char c : bytes) ascii = ascii && c < 0x80;
  if (ascii) return std::string(bytes);
  if (codePage == 65001) return SanitizeUtf8(bytes);
  if (codePage == 28591) return Latin1ToUtf8(bytes);
  if (const char* name = IconvName(codePage)) {
    std::optional<std::string> text = IconvToUtf8(bytes, name, InvalidBytes::kReplace);
    if (text) return std::move(*text);
  }
  return Cp1252ToUtf8(bytes, Cp1252Undefined::kReplacement);
}

std::string ToCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // A CR followed by an LF is one line end, so the LF is skipped. As a result "a\r\nb" gives
      // one CR LF, not two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace quillory
