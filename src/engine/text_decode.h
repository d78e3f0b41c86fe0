#pragma once
// Character-set handling for the indexer: every document text is turned into
// valid UTF-8 before it is indexed or stored, so the searcher can show any of
// it. The byte-level conversions are in platform/text_encoding.h; this is the
// engine's policy for guessing and trusting declared character sets. Pure
// functions, safe from any thread; none fails (bytes that cannot be decoded
// become U+FFFD or are read as Windows-1252).

#include <string>
#include <string_view>

namespace quillory::engine {

// UTF-8 when the bytes are valid UTF-8, Windows-1252 otherwise (its five
// undefined bytes map to the C1 controls, as browsers do). When the bytes are
// a capped read (wasCut), a multi-byte sequence cut off at the very end is
// dropped first; a whole file ending in a Latin-1 letter keeps it.
std::string DecodeUnknownText(std::string_view bytes, bool wasCut = false);

// Decodes bytes declared to be in `charset` (an IANA name, any case). UTF-8,
// ASCII, ISO-8859-1 and Windows-1252 are handled here; other names go through
// iconv. An unknown name, or bytes that do not fit the declaration, fall back
// to DecodeUnknownText.
std::string DecodeDeclaredText(std::string_view bytes, std::string_view charset,
                               bool wasCut = false);

// Text from a byte-order-marked UTF-16 file, in the order its BOM gives;
// empty when there is no BOM. A high surrogate at the very end, its partner
// cut off by a capped read, is dropped.
bool HasUtf16Bom(std::string_view bytes);
std::string DecodeUtf16Text(std::string_view bytes);

}  // namespace quillory::engine
