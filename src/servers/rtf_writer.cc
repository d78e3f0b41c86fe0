#include "servers/rtf_writer.h"

#include <cstdint>

#include "platform/text_encoding.h"

namespace quillory {

namespace {

void AppendUnicodeUnit(std::string& out, uint32_t unit) {
  // \u takes a signed 16-bit number.
  int value = unit > 0x7FFF ? static_cast<int>(unit) - 65536 : static_cast<int>(unit);
  out += "\\u" + std::to_string(value) + "?";
}

void AppendParagraph(std::string& out, std::string_view text, bool bold) {
  out += bold ? "{\\pard\\plain\\b " : "{\\pard\\plain ";
  out += EscapeRtfText(text);
  out += "\\par}\n";
}

}  // namespace

std::string EscapeRtfText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 8);
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp = NextUtf8CodePoint(utf8, i);
    if (cp == '\\' || cp == '{' || cp == '}') {
      out.push_back('\\');
      out.push_back(static_cast<char>(cp));
    } else if (cp == '\t') {
      out += "\\tab ";
    } else if (cp == '\n' || cp == '\v' || cp == '\r') {
      out += "\\line ";
    } else if (cp < 0x20 || cp == 0x7F) {
      // Control characters carry no text.
    } else if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x10000) {
      AppendUnicodeUnit(out, cp);
    } else {
      cp -= 0x10000;
      // Example: U+1F600 becomes 0xF600 after the subtraction, then units 0xD83D and 0xDE00, both
      // written as negative numbers.
      AppendUnicodeUnit(out, 0xD800 + (cp >> 10));
      AppendUnicodeUnit(out, 0xDC00 + (cp & 0x3FF));
    }
  }
  return out;
}

std::string WriteRtfDocument(const std::vector<SlideText>& slides) {
  std::string out =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n"
      "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
      "{\\info{\\title Presentation outline}}\n";
  for (size_t i = 0; i < slides.size(); ++i) {
    const SlideText& slide = slides[i];
    if (i > 0) out += "\\page\n";
    if (!slide.title.empty()) AppendParagraph(out, slide.title, true);
    for (const std::string& paragraph : slide.body) AppendParagraph(out, paragraph, false);
    for (const std::string& paragraph : slide.notes) AppendParagraph(out, paragraph, false);
  }
  out += "}\n";
  return out;
}

}  // namespace quillory
