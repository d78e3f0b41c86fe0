/*
 * Turns document bytes into UTF-8, from an unknown charset, a declared charset or UTF-16 with a
 * byte-order mark. For no name, UTF-8, ASCII, Latin-1 or Windows-1252, a declared name is only a
 * hint: the bytes are used as UTF-8 when valid and read as Windows-1252 otherwise. Any other name
 * goes through iconv, which must convert every byte, and falls back to that same guess when it
 * cannot.
 */
#include "engine/text_decode.h"

#include <cstdint>
#include <optional>

#include "platform/text_encoding.h"

namespace quillory::engine {

namespace {

// Drops spaces, tabs and quotes and lowercases ASCII letters only, so ' "UTF-8" ' becomes "utf-8".
std::string NormalizeCharsetName(std::string_view charset) {
  std::string name;
  for (char c : charset) {
    if (c == ' ' || c == '\t' || c == '"' || c == '\'') continue;
    name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return name;
}

}  // namespace

std::string DecodeUnknownText(std::string_view bytes, bool wasCut) {
  // Only the validity check uses the trimmed view; the fallback decodes all the bytes. Example: a
  // capped read ending in a lone C3 (the first half of "é") has that byte dropped and is then
  // returned as valid UTF-8.
  const std::string_view trimmed = wasCut ? TrimIncompleteUtf8Tail(bytes) : bytes;
  if (IsValidUtf8(trimmed)) return std::string(trimmed);
  return Cp1252ToUtf8(bytes, Cp1252Undefined::kC1Control);
}

std::string DecodeDeclaredText(std::string_view bytes, std::string_view charset, bool wasCut) {
  const std::string name = NormalizeCharsetName(charset);
  if (name.empty() || name == "utf-8" || name == "utf8" || name == "us-ascii" || name == "ascii" ||
      name == "iso-8859-1" || name == "iso8859-1" || name == "latin1" || name == "latin-1" ||
      name == "windows-1252" || name == "cp1252" || name == "x-user-defined") {
    // Text declared as Latin-1 that happens to be valid UTF-8 is almost always
    // UTF-8 with a stale declaration; the reverse never happens by chance.
    return DecodeUnknownText(bytes, wasCut);
  }
  // With kFail, bytes that do not fit the named charset make the conversion return nothing, which
  // sends the text to the guess below.
  std::optional<std::string> converted = IconvToUtf8(bytes, name, InvalidBytes::kFail);
  if (converted) return std::move(*converted);
  return DecodeUnknownText(bytes, wasCut);
}

bool HasUtf16Bom(std::string_view bytes) {
  return bytes.size() >= 2 &&
         ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

std::string DecodeUtf16Text(std::string_view bytes) {
  if (!HasUtf16Bom(bytes)) return {};
  const Utf16Order order = bytes[0] == '\xFF' ? Utf16Order::kLittleEndian : Utf16Order::kBigEndian;
  std::string_view units = bytes.substr(2);
  // An odd trailing byte, the half of a unit that was cut off, is dropped first.
  units.remove_suffix(units.size() % 2);
  if (units.size() >= 2) {
    const size_t last = units.size() - 2;
    // Example: FF FE 41 00 3D D8 is little-endian, and its last unit has the high byte D8. That
    // unit is a high surrogate, so it is dropped and the result is "A".
    const unsigned char high = static_cast<unsigned char>(
        order == Utf16Order::kLittleEndian ? units[last + 1] : units[last]);
    // 0xD8..0xDB in the high byte: a high surrogate whose low half was cut off.
    if (high >= 0xD8 && high <= 0xDB) units.remove_suffix(2);
  }
  return Utf16ToUtf8(units, order);
}

}  // namespace quillory::engine
