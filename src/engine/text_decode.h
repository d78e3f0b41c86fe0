#pragma once
// Character-set handling for the indexer: every document text is turned into
// valid UTF-8 before it is indexed or stored, so the searcher can show any of
// it. Pure functions, safe from any thread; none fails (bytes that cannot be
// decoded become U+FFFD or are read as Windows-1252).

#include <string>
#include <string_view>

namespace quillory::engine {

bool IsValidUtf8(std::string_view text);

// Windows-1252 (a superset of ISO-8859-1 for printable text) to UTF-8. The
// five bytes 1252 leaves undefined map to the C1 controls, as browsers do.
std::string Cp1252ToUtf8(std::string_view text);

// UTF-8 when the bytes are valid UTF-8, Windows-1252 otherwise. A multi-byte
// sequence cut off at the very end (a capped read) is dropped first.
std::string DecodeUnknownText(std::string_view bytes);

// Decodes bytes declared to be in `charset` (an IANA name, any case). UTF-8,
// ASCII, ISO-8859-1 and Windows-1252 are handled here; other names go through
// iconv. An unknown name, or bytes that do not fit the declaration, fall back
// to DecodeUnknownText.
std::string DecodeDeclaredText(std::string_view bytes, std::string_view charset);

// Text from a byte-order-marked UTF-16 file; empty when there is no BOM.
bool HasUtf16Bom(std::string_view bytes);
std::string Utf16ToUtf8(std::string_view bytes);

// Drops an incomplete multi-byte sequence at the end of otherwise UTF-8 text.
std::string_view TrimIncompleteUtf8Tail(std::string_view text);

// The longest prefix of valid UTF-8 text of at most maxBytes that does not
// split a character.
std::string_view CutUtf8(std::string_view text, size_t maxBytes);

// Replaces every invalid byte with U+FFFD: for showing names that are not
// UTF-8 (a file name is any byte string on Linux).
std::string SanitizeUtf8(std::string_view text);

// Appends the UTF-8 form of a code point (U+FFFD for surrogates and values
// beyond U+10FFFF).
void AppendUtf8(std::string& out, unsigned codePoint);

}  // namespace quillory::engine
