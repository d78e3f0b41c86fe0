/*
 * Converts bytes from UTF-16, Latin-1, Windows-1252 or any iconv character set into UTF-8, and
 * checks, repairs, decodes and cuts UTF-8. Utf8SequenceLength is the single validity rule shared
 * by IsValidUtf8, SanitizeUtf8 and NextUtf8CodePoint, so the three agree byte for byte. AppendUtf8
 * is the one encoder behind every converter and every U+FFFD written. No function keeps state
 * between calls.
 */
#include "platform/text_encoding.h"

#include <iconv.h>

#include <cerrno>

namespace quillory {

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five undefined ones.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A high surrogate starts a UTF-16 pair and a low one ends it; either one alone is no character.
bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

void AppendUtf8(std::string& out, uint32_t codePoint) {
  // Replacing first sends U+FFFD down the three-byte branch, and the four-byte branch never sees
  // more than U+10FFFF, so its lead byte stays at most 0xF4.
  if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
    codePoint = kReplacementCharacter;
  }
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

size_t Utf8SequenceLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(at);
  if (c < 0x80) return 1;
  size_t length;
  // The second byte's range is narrower after some lead bytes: that is what
  // rules out overlong forms, surrogates and values above U+10FFFF.
  unsigned char lowest = 0x80, highest = 0xBF;
  // 0xC0 and 0xC1 could only encode values below 0x80, and 0xF5 upward would exceed U+10FFFF.
  // Those bytes, like a stray continuation byte, give 0.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    // E0 80 AF fails on the low bound (an overlong form), ED A0 80 fails on the high bound (a
    // surrogate), and F4 90 80 80 exceeds U+10FFFF.
    if (c == 0xE0) lowest = 0xA0;
    if (c == 0xED) highest = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) lowest = 0x90;
    if (c == 0xF4) highest = 0x8F;
  } else {
    return 0;
  }
  // Checked before any later byte is read; at < size keeps the subtraction from wrapping.
  if (length > text.size() - at) return 0;
  if (byte(at + 1) < lowest || byte(at + 1) > highest) return 0;
  for (size_t k = 2; k < length; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

uint32_t NextUtf8CodePoint(std::string_view text, size_t& at) {
  const size_t length = Utf8SequenceLength(text, at);
  if (length == 0) {
    // Only one byte is skipped, so the rest of a broken sequence is decoded afresh: E0 80 AF
    // yields three U+FFFD.
    ++at;
    return kReplacementCharacter;
  }
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  // 0x7F >> length keeps the lead's payload bits (0x1F, 0x0F or 0x07). For example, C3 A9 gives
  // (0x03 << 6) | 0x29 = 0xE9.
  uint32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  }
  at += length;
  return codePoint;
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

std::string SanitizeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t length = Utf8SequenceLength(text, i);
    // One U+FFFD per bad byte, as in NextUtf8CodePoint, so the result can be up to three times as
    // long as the input.
    if (length == 0) {
      AppendUtf8(out, kReplacementCharacter);
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

std::string_view TrimIncompleteUtf8Tail(std::string_view text) {
  // A character is at most 4 bytes: look at the last 3 for a lead byte whose
  // sequence runs past the end.
  const size_t n = text.size();
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    const unsigned char c = static_cast<unsigned char>(text[n - back]);
    // back counts the lead byte as well, so "cut E2 82" finds E2 at back 2, needs 3 bytes, and
    // drops both.
    if ((c & 0xC0) == 0x80) continue;  // continuation byte: keep looking
    size_t needed = 0;
    if (c >= 0xC2 && c <= 0xDF) needed = 2;
    if (c >= 0xE0 && c <= 0xEF) needed = 3;
    if (c >= 0xF0 && c <= 0xF4) needed = 4;
    if (needed > back) return text.substr(0, n - back);
    // An ASCII byte or a complete sequence ends the search. A stray continuation byte with no lead
    // in the last three bytes leaves the text unchanged.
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

std::string Utf16ToUtf8(std::string_view bytes, Utf16Order order) {
  std::string out;
  out.reserve(bytes.size());
  const size_t units = bytes.size() / 2;
  const auto unit = [&](size_t i) {
    const uint32_t first = static_cast<unsigned char>(bytes[2 * i]);
    const uint32_t second = static_cast<unsigned char>(bytes[2 * i + 1]);
    return order == Utf16Order::kLittleEndian ? (first | (second << 8)) : ((first << 8) | second);
  };
  for (size_t i = 0; i < units; ++i) {
    const uint32_t u = unit(i);
    if (IsHighSurrogate(u) && i + 1 < units && IsLowSurrogate(unit(i + 1))) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
      continue;
    }
    AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD here
  }
  return out;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (unsigned char c : bytes) AppendUtf8(out, c);
  return out;
}

std::string Cp1252ToUtf8(std::string_view bytes, Cp1252Undefined undefined) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0xA0) {
      const uint32_t mapped = kCp1252High[c - 0x80];
      if (mapped != 0) {
        AppendUtf8(out, mapped);
      } else {
        // kC1Control keeps the byte's own value as the code point, so 0x81 becomes C2 81.
        AppendUtf8(out, undefined == Cp1252Undefined::kC1Control ? c : kReplacementCharacter);
      }
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

std::optional<std::string> IconvToUtf8(std::string_view bytes, const std::string& charset,
                                       InvalidBytes invalid) {
  iconv_t converter = iconv_open("UTF-8", charset.c_str());
  // An unknown charset fails here, before any byte is read, whatever the mode.
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  // iconv's input is not const in its signature but is only read.
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char buffer[16 * 1024];
  bool ok = true;
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof(buffer);
    const size_t done = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    const bool failed = done == static_cast<size_t>(-1);
    // errno is read straight after the failing call, before the append below runs.
    const int error = failed ? errno : 0;
    // Output written before a failure is kept, so a kFail conversion stopped by a sequence cut off
    // at the end still returns the text before it.
    out.append(buffer, sizeof(buffer) - outLeft);
    // Success means all input was consumed, so the loop ends. E2BIG only means the 16 KiB buffer
    // filled, and conversion resumes where it stopped.
    if (!failed || error == E2BIG) continue;
    if (invalid == InvalidBytes::kReplace) {
      // An invalid or incomplete sequence: mark it and go on after its first byte.
      AppendUtf8(out, kReplacementCharacter);
      ++in;
      --inLeft;
      continue;
    }
    // EINVAL is a sequence cut off at the very end (a capped read): keep what
    // came before it.
    ok = error == EINVAL;
    break;
  }
  iconv_close(converter);
  if (!ok || (invalid == InvalidBytes::kFail && !IsValidUtf8(out))) return std::nullopt;
  return out;
}

}  // namespace quillory
