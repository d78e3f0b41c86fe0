#pragma once
// Byte-level text conversions to UTF-8, shared by the search engine and the
// stand-in servers. Pure functions, safe from any thread. None throws; bytes
// that cannot be decoded become U+FFFD unless a function says otherwise.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

inline constexpr uint32_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 form of a code point (U+FFFD for surrogates and values
// beyond U+10FFFF).
void AppendUtf8(std::string& out, uint32_t codePoint);

// Length (1 to 4) of the valid UTF-8 sequence that starts at text[at], or 0
// when the bytes there are not valid UTF-8: a stray continuation byte, an
// overlong form, a surrogate, a value beyond U+10FFFF, or a sequence cut
// short. at must be inside text.
size_t Utf8SequenceLength(std::string_view text, size_t at);

// Decodes the character at text[at] and moves at past it. An invalid byte
// gives U+FFFD and moves at by one byte. at must be inside text.
uint32_t NextUtf8CodePoint(std::string_view text, size_t& at);

bool IsValidUtf8(std::string_view text);

// Replaces every byte that does not begin a valid sequence with U+FFFD (one
// replacement a byte), so that text from a file, a helper program or a file
// name (any byte string on Linux) is valid UTF-8.
std::string SanitizeUtf8(std::string_view text);

// Drops an incomplete multi-byte sequence at the end of otherwise UTF-8 text
// (a read capped mid-character).
std::string_view TrimIncompleteUtf8Tail(std::string_view text);

// The longest prefix of valid UTF-8 text of at most maxBytes that does not
// split a character.
std::string_view CutUtf8(std::string_view text, size_t maxBytes);

enum class Utf16Order { kLittleEndian, kBigEndian };

// UTF-16 code units (no byte-order mark is looked for; an odd last byte is
// dropped). Surrogate pairs are joined; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, Utf16Order order);

// Latin-1 (ISO 8859-1): each byte is its own code point.
std::string Latin1ToUtf8(std::string_view bytes);

// What becomes of the five bytes Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D).
enum class Cp1252Undefined {
  kC1Control,   // the C1 control of the same number, as browsers read them
  kReplacement  // U+FFFD
};

// Windows-1252 (a superset of ISO 8859-1 for printable text) to UTF-8.
std::string Cp1252ToUtf8(std::string_view bytes, Cp1252Undefined undefined);

// What IconvToUtf8 does with bytes that do not fit the character set.
enum class InvalidBytes {
  kFail,    // the conversion fails; a sequence cut off at the very end is
            // dropped instead (a capped read), and the rest kept
  kReplace  // each such byte becomes U+FFFD and decoding goes on after it
};

// Converts bytes in `charset` (a name iconv knows: "KOI8-R", "CP932", ...) to
// UTF-8. nullopt when iconv does not know the name, and with kFail when the
// bytes do not fit the character set.
std::optional<std::string> IconvToUtf8(std::string_view bytes, const std::string& charset,
                                       InvalidBytes invalid);

}  // namespace quillory
