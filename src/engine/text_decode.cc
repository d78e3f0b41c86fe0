#include "engine/text_decode.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace quillory::engine {

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five undefined ones.
constexpr unsigned short kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Length of the valid UTF-8 sequence at text[i], or 0 when it is invalid or
// incomplete. Rejects overlong forms, surrogates and values above U+10FFFF.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  size_t length;
  unsigned char lowest = 0x80, highest = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) lowest = 0xA0;
    if (c == 0xED) highest = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) lowest = 0x90;
    if (c == 0xF4) highest = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < lowest || byte(i + 1) > highest) return 0;
  for (size_t k = 2; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

std::string NormalizeCharsetName(std::string_view charset) {
  std::string name;
  for (char c : charset) {
    if (c == ' ' || c == '\t' || c == '"' || c == '\'') continue;
    name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return name;
}

// Converts through iconv; false when the name is unknown or the bytes do not
// fit the declared set.
bool IconvToUtf8(std::string_view bytes, const std::string& charset, std::string& out) {
  iconv_t converter = iconv_open("UTF-8", charset.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  out.clear();
  std::vector<char> buffer(64 * 1024);
  std::string input(bytes);
  char* in = input.data();
  size_t inLeft = input.size();
  bool ok = true;
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    const size_t done = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer.data(), buffer.size() - outLeft);
    if (done == static_cast<size_t>(-1) && errno != E2BIG) {
      // EINVAL at the very end is a sequence cut by a capped read: keep what
      // came before it.
      ok = (errno == EINVAL);
      break;
    }
  }
  iconv_close(converter);
  return ok && IsValidUtf8(out);
}

}  // namespace

void AppendUtf8(std::string& out, unsigned codePoint) {
  if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) codePoint = 0xFFFD;
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    // Fast path over ASCII runs, which are most of any text.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string_view TrimIncompleteUtf8Tail(std::string_view text) {
  // A character is at most 4 bytes: look at the last 3 for a lead byte whose
  // sequence runs past the end.
  const size_t n = text.size();
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    const unsigned char c = static_cast<unsigned char>(text[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte: keep looking
    size_t needed = 0;
    if (c >= 0xC2 && c <= 0xDF) needed = 2;
    if (c >= 0xE0 && c <= 0xEF) needed = 3;
    if (c >= 0xF0 && c <= 0xF4) needed = 4;
    if (needed > back) return text.substr(0, n - back);
    break;
  }
  return text;
}

std::string_view CutUtf8(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else if (c < 0xA0) {
      const unsigned mapped = kCp1252High[c - 0x80];
      AppendUtf8(out, mapped != 0 ? mapped : c);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

std::string DecodeUnknownText(std::string_view bytes) {
  const std::string_view trimmed = TrimIncompleteUtf8Tail(bytes);
  if (IsValidUtf8(trimmed)) return std::string(trimmed);
  return Cp1252ToUtf8(bytes);
}

std::string DecodeDeclaredText(std::string_view bytes, std::string_view charset) {
  const std::string name = NormalizeCharsetName(charset);
  if (name.empty() || name == "utf-8" || name == "utf8" || name == "us-ascii" || name == "ascii" ||
      name == "iso-8859-1" || name == "iso8859-1" || name == "latin1" || name == "latin-1" ||
      name == "windows-1252" || name == "cp1252" || name == "x-user-defined") {
    // Text declared as Latin-1 that happens to be valid UTF-8 is almost always
    // UTF-8 with a stale declaration; the reverse never happens by chance.
    return DecodeUnknownText(bytes);
  }
  std::string out;
  if (IconvToUtf8(bytes, name, out)) return out;
  return DecodeUnknownText(bytes);
}

bool HasUtf16Bom(std::string_view bytes) {
  return bytes.size() >= 2 &&
         ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

std::string Utf16ToUtf8(std::string_view bytes) {
  if (!HasUtf16Bom(bytes)) return {};
  const bool littleEndian = bytes[0] == '\xFF';
  std::string out;
  out.reserve(bytes.size() / 2);
  unsigned pendingHigh = 0;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const unsigned a = static_cast<unsigned char>(bytes[i]);
    const unsigned b = static_cast<unsigned char>(bytes[i + 1]);
    const unsigned unit = littleEndian ? (a | (b << 8)) : ((a << 8) | b);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (pendingHigh != 0) AppendUtf8(out, 0xFFFD);
      pendingHigh = unit;
      continue;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      AppendUtf8(out, pendingHigh != 0 ? 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00)
                                       : 0xFFFD);
      pendingHigh = 0;
      continue;
    }
    if (pendingHigh != 0) AppendUtf8(out, 0xFFFD);
    pendingHigh = 0;
    AppendUtf8(out, unit);
  }
  return out;
}

std::string SanitizeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      AppendUtf8(out, 0xFFFD);
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace quillory::engine
