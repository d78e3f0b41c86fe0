#pragma once
// Read-only access to a Compound File Binary container (OLE2 structured
// storage), the container of .doc, .xls, .ppt and of encrypted OOXML files.
// Every sector number, chain and size is checked against the file: a damaged
// or hostile container gives an error, never a read outside the bytes or an
// endless chain.
//
// The object keeps a view of the bytes given to Open: they must outlive it.
// One thread at a time.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace quillory {

// True when the bytes begin with the compound file signature.
bool LooksLikeCompoundFile(std::string_view bytes);

// The little-endian integers of the container and of the binary formats kept
// in it. The caller checks that the bytes at..at+1 (at+3) lie within bytes.
uint16_t ReadLittleEndian16(std::string_view bytes, size_t at);
uint32_t ReadLittleEndian32(std::string_view bytes, size_t at);

class CCompoundFile {
 public:
  static Result<CCompoundFile> Open(std::string_view bytes);

  // Names of the streams and storages directly under the root (UTF-8).
  std::vector<std::string> RootEntryNames() const;
  // Streams directly under the root; names compare case-insensitively.
  bool HasStream(std::string_view name) const;
  Result<std::string> ReadStream(std::string_view name) const;

 private:
  struct Entry {
    std::string name;
    uint8_t type = 0;  // 1 storage, 2 stream, 5 root
    uint32_t left = 0, right = 0, child = 0;
    uint32_t start = 0;
    uint64_t size = 0;
  };

  explicit CCompoundFile(std::string_view bytes) : m_bytes(bytes) {}
  Status Load();
  Result<std::string> ReadChain(uint32_t start, uint64_t size, bool mini) const;
  const Entry* FindRootChild(std::string_view name) const;
  std::vector<uint32_t> RootChildren() const;

  std::string_view m_bytes;
  uint32_t m_nSectorSize = 512;
  uint32_t m_nMiniCutoff = 4096;
  std::vector<uint32_t> m_fat;
  std::vector<uint32_t> m_miniFat;
  std::vector<Entry> m_entries;
  std::string m_strMiniStream;
};

}  // namespace quillory
