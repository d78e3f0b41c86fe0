#pragma once
// Writes a presentation's text as an RTF document, the way PowerPoint's
// "save as RTF" leaves an outline for Word: per slide its title (bold), its
// body paragraphs and its notes, slides separated by page breaks. Text is
// escaped: backslashes and braces, non-ASCII characters as \uN? (UTF-16
// units, signed, with "?" as the fallback character), tabs and line breaks
// as control words, other control characters dropped. Pure, thread-safe.

#include <string>
#include <string_view>
#include <vector>

#include "servers/document_text.h"

namespace quillory {

std::string WriteRtfDocument(const std::vector<SlideText>& slides);

// One piece of UTF-8 text as RTF (the escaping above).
std::string EscapeRtfText(std::string_view utf8);

}  // namespace quillory
