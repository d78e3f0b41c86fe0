/*
 * Writes and reads the register's byte layout and makes and compares its time stamps.
 * EncodeRegister writes the count, then each key and value through PutString and PutLittleEndian;
 * DecodeRegister reads them back through RegisterReader, which advances only after a bounds check.
 */
#include "indexing/document_register.h"

#include "platform/command_line.h"

namespace quillory {

namespace {

void PutLittleEndian(std::string& out, uint64_t value, int bytes) {
  // Least significant byte first: 300 in 2 bytes is 2C 01.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutString(std::string& out, std::string_view text) {
  const uint64_t length = text.size();
  // Examples: a length of 254 is FE; 255 is FF FF 00; 65534 is FF FF FF FE FF 00 00.
  if (length < 255) {
    PutLittleEndian(out, length, 1);
  } else if (length < 0xFFFE) {
    PutLittleEndian(out, 0xFF, 1);
    PutLittleEndian(out, length, 2);
  } else {
    PutLittleEndian(out, 0xFF, 1);
    PutLittleEndian(out, 0xFFFF, 2);
    PutLittleEndian(out, length, 4);
  }
  out.append(text);
}

// Reads forward through the register bytes; every read checks what is left,
// so a damaged length can never reach past the data.
class RegisterReader {
 public:
  explicit RegisterReader(std::string_view data) : m_data(data) {}

  bool ReadNumber(int bytes, uint64_t& value) {
    // m_position never passes the size, so this subtraction can't wrap.
    if (m_data.size() - m_position < static_cast<size_t>(bytes)) return false;
    value = 0;
    for (int i = 0; i < bytes; ++i)
      value |= static_cast<uint64_t>(static_cast<unsigned char>(m_data[m_position + i])) << (8 * i);
    m_position += bytes;
    return true;
  }

  bool ReadString(std::string& text) {
    uint64_t length = 0;
    if (!ReadNumber(1, length)) return false;
    if (length == 0xFF) {
      if (!ReadNumber(2, length)) return false;
      // FFFF after the first escape means a 4-byte length follows.
      if (length == 0xFFFF && !ReadNumber(4, length)) return false;
    }
    // The length is compared with what remains rather than added to the position, so a huge 4-byte
    // length cannot overflow.
    if (length > m_data.size() - m_position) return false;
    text.assign(m_data.substr(m_position, length));
    m_position += length;
    return true;
  }

 private:
  std::string_view m_data;
  size_t m_position = 0;
};

}  // namespace

std::string MakeTimeStamp(int64_t modifiedSeconds) {
  // Only the low 32 bits are kept: 0x100000005 gives " 5", and -1 gives " 4294967295".
  return " " + std::to_string(static_cast<uint32_t>(static_cast<uint64_t>(modifiedSeconds)));
}

bool IsStampLater(std::string_view current, std::string_view stored) {
  // As numbers, not as text: " 999999999" (2001) is earlier than " 1600000000".
  return ParseLeadingInteger(current) > ParseLeadingInteger(stored);
}

std::string EncodeRegister(const RegisterMap& entries) {
  std::string out;
  const uint64_t count = entries.size();
  // 65534 entries are written as FE FF; 65535 entries as FF FF then FF FF 00 00.
  if (count < 0xFFFF) {
    PutLittleEndian(out, count, 2);
  } else {
    PutLittleEndian(out, 0xFFFF, 2);
    PutLittleEndian(out, count, 4);
  }
  for (const auto& [key, value] : entries) {
    PutString(out, key);
    PutString(out, value);
  }
  return out;
}

RegisterMap DecodeRegister(std::string_view data, bool* damaged) {
  if (damaged) *damaged = false;
  RegisterMap entries;
  RegisterReader reader(data);
  uint64_t count = 0;
  bool ok = reader.ReadNumber(2, count);
  if (ok && count == 0xFFFF) ok = reader.ReadNumber(4, count);
  // A forged large count does no harm: the loop ends at the first failed read.
  for (uint64_t i = 0; ok && i < count; ++i) {
    std::string key, value;
    ok = reader.ReadString(key) && reader.ReadString(value);
    // Assignment lets a later duplicate key replace an earlier one.
    if (ok) entries[std::move(key)] = std::move(value);
  }
  if (!ok && damaged) *damaged = true;
  return entries;
}

}  // namespace quillory
