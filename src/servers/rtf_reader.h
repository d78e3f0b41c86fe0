#pragma once
// Our own RTF reader: the text of a Rich Text Format document as UTF-8.
// Handles control words and symbols, groups, \uN with its \ucN fallback
// characters, \'hh escapes in the code page of the document (\ansicpg) or of
// the current font (\fcharset, \cpg in the font table), \bin data, and skips
// the destinations that hold no document text (font, colour and style
// tables, document information, pictures, embedded object data, field
// instructions, headers and footers, and every \* destination).
//
// Paragraphs, lines, pages and table rows end with "\n"; tabs and table
// cells give "\t". Unbalanced braces or a cut file yield the text read so
// far. Pure and thread-safe; nesting deeper than a fixed limit is skipped.

#include <string>
#include <string_view>

#include "platform/status.h"

namespace quillory {

// True when the bytes begin like an RTF document ("{\rtf").
bool LooksLikeRtf(std::string_view bytes);

Result<std::string> ReadRtfText(std::string_view bytes);

}  // namespace quillory
