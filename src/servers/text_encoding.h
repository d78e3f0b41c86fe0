#pragma once
// Character conversions the format readers share. Everything they produce is
// UTF-8; invalid input never fails a conversion, it becomes U+FFFD.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillory {

// Appends one code point as UTF-8 (surrogates and values past U+10FFFF
// become U+FFFD).
void AppendUtf8(std::string& out, uint32_t codePoint);

// UTF-16 little-endian bytes (an odd last byte is dropped); surrogate pairs
// are joined, lone surrogates become U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes);

// Latin-1 (ISO 8859-1) bytes, each byte its own code point.
std::string Latin1ToUtf8(std::string_view bytes);

// Bytes in a Windows code page (1252, 1251, 932, ...; 65001 is UTF-8) to
// UTF-8. An unknown code page is read as 1252. Thread-safe.
std::string CodePageToUtf8(std::string_view bytes, int codePage);

// Replaces invalid UTF-8 sequences by U+FFFD, so that text taken from a
// helper program or a plain-text file is valid UTF-8.
std::string SanitizeUtf8(std::string_view bytes);

// "\n" and lone "\r" become "\r\n"; "\r\n" stays.
std::string ToCrLf(std::string_view text);

}  // namespace quillory
