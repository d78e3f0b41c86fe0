#pragma once
// The conversions the format readers need on top of platform/text_encoding.h:
// Windows code pages and Windows line ends. Everything they produce is UTF-8;
// invalid input never fails a conversion, it becomes U+FFFD. Thread-safe.

#include <string>
#include <string_view>

namespace quillory {

// Bytes in a Windows code page (1252, 1251, 932, ...; 65001 is UTF-8) to
// UTF-8. An unknown code page is read as 1252.
std::string CodePageToUtf8(std::string_view bytes, int codePage);

// "\n" and lone "\r" become "\r\n"; "\r\n" stays.
std::string ToCrLf(std::string_view text);

}  // namespace quillory
