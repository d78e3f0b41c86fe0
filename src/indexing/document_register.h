#pragma once
// The register of converted documents: for every document examined by a
// pass, the modification time it had then, so that the next pass converts
// only what is new or changed. It survives between runs in the file "qlhash"
// of the index folder, in the layout of a serialised string map:
//
//   count   2 bytes little-endian, or FF FF and 4 bytes when 65535 or more
//   entries count times a key string then a value string; each string is
//           a length prefix and that many bytes: L < 255 one byte;
//           L < 65534 FF + 2 bytes; otherwise FF FF FF + 4 bytes
//
// Keys are documents' real paths; values are time stamp texts (a blank and
// the decimal seconds since 1970 of the modification time, as 32 bits).
// Pure functions; safe from any thread.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace quillory {

using RegisterMap = std::map<std::string, std::string>;

// " " + the low 32 bits of modifiedSeconds in decimal.
std::string MakeTimeStamp(int64_t modifiedSeconds);

// True when the document must be converted again: its current stamp is later
// than the stored one, compared as numbers (a stored stamp without digits
// counts as 0).
bool IsStampLater(std::string_view current, std::string_view stored);

std::string EncodeRegister(const RegisterMap& entries);

// Reads the layout above. A length or count that runs past the end of the
// data stops the reading: the pairs read before the damage are kept and
// *damaged (when given) is set. A later entry replaces an earlier one.
RegisterMap DecodeRegister(std::string_view data, bool* damaged = nullptr);

}  // namespace quillory
