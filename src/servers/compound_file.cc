/*
 * Parses a compound document held in memory. Load checks the header, gathers the FAT sectors from
 * the header and the DIFAT chain, reads the directory chain into entries and, when there is a mini
 * FAT, loads it together with the root entry's mini stream. ReadChain serves every read by
 * following a chain through the FAT or the mini FAT, bounded by the table's length and by the
 * bytes. Lookups walk the root's child tree by its left and right links and choose a chain by
 * comparing the stream's size with the mini cutoff.
 */
#include "servers/compound_file.h"

#include "platform/command_line.h"
#include "platform/text_encoding.h"

namespace quillory {

namespace {

constexpr std::string_view kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr uint32_t kNoStream = 0xFFFFFFFF;

}  // namespace

bool LooksLikeCompoundFile(std::string_view bytes) { return bytes.substr(0, 8) == kSignature; }

// Builds the value low byte first, so the host's byte order does not matter; casting to unsigned
// char stops sign extension.
uint16_t ReadLittleEndian16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

uint32_t ReadLittleEndian32(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(ReadLittleEndian16(bytes, at)) |
         (static_cast<uint32_t>(ReadLittleEndian16(bytes, at + 2)) << 16);
}

Result<CCompoundFile> CCompoundFile::Open(std::string_view bytes) {
  CCompoundFile file(bytes);
  Status status = file.Load();
  if (!status.ok()) return status;
  return file;
}

Status CCompoundFile::Load() {
  // The fixed header reads below reach byte 511 (the 109th FAT entry, at 76 + 4*108), so 512 bytes
  // is the least that keeps them in range.
  if (m_bytes.size() < 512 || !LooksLikeCompoundFile(m_bytes)) {
    return Status::Error("not a compound document");
  }
  uint16_t shift = ReadLittleEndian16(m_bytes, 30);
  if (shift != 9 && shift != 12) return Status::Error("damaged compound document (sector size)");
  // Only shifts 9 and 12 pass, which gives sectors of 512 or 4096 bytes.
  m_nSectorSize = 1u << shift;
  if (ReadLittleEndian16(m_bytes, 32) != 6)
    return Status::Error("damaged compound document (mini sectors)");
  const uint32_t fatSectors = ReadLittleEndian32(m_bytes, 44);
  const uint32_t firstDirectory = ReadLittleEndian32(m_bytes, 48);
  m_nMiniCutoff = ReadLittleEndian32(m_bytes, 56);
  const uint32_t firstMiniFat = ReadLittleEndian32(m_bytes, 60);
  const uint32_t miniFatSectors = ReadLittleEndian32(m_bytes, 64);
  uint32_t difatSector = ReadLittleEndian32(m_bytes, 68);
  const uint32_t difatSectors = ReadLittleEndian32(m_bytes, 72);

  // Sectors the file really holds (the header occupies the first sector's room).
  const uint64_t sectorsInFile = (m_bytes.size() - 1) / m_nSectorSize;
  // Example: with 512-byte sectors, sector 0 starts at 512 and sector 3 at 2048. A number at or
  // past sectorsInFile, or above kMaxRegularSector, gives -1.
  auto sectorOffset = [&](uint32_t sector) -> int64_t {
    if (sector > kMaxRegularSector || sector >= sectorsInFile) return -1;
    return static_cast<int64_t>(sector + 1) * m_nSectorSize;
  };
  // This check comes before any list is filled, so it caps the FAT list and the reserve at what
  // the file could hold.
  if (fatSectors > sectorsInFile) return Status::Error("damaged compound document (FAT size)");

  // The FAT's own sectors: 109 in the header, the rest in the DIFAT chain.
  std::vector<uint32_t> fatSectorList;
  for (uint32_t i = 0; i < 109 && fatSectorList.size() < fatSectors; ++i) {
    fatSectorList.push_back(ReadLittleEndian32(m_bytes, 76 + 4 * i));
  }
  // The last four bytes of each DIFAT sector name the next one, so a 512-byte sector holds 127 FAT
  // sector numbers.
  const uint32_t perDifat = m_nSectorSize / 4 - 1;
  for (uint32_t n = 0; n < difatSectors && fatSectorList.size() < fatSectors; ++n) {
    int64_t at = sectorOffset(difatSector);
    if (at < 0) return Status::Error("damaged compound document (DIFAT)");
    for (uint32_t i = 0; i < perDifat && fatSectorList.size() < fatSectors; ++i) {
      fatSectorList.push_back(ReadLittleEndian32(m_bytes, static_cast<size_t>(at) + 4 * i));
    }
    difatSector = ReadLittleEndian32(m_bytes, static_cast<size_t>(at) + 4 * perDifat);
  }
  if (fatSectorList.size() < fatSectors) return Status::Error("damaged compound document (FAT)");
  m_fat.reserve(static_cast<size_t>(fatSectors) * (m_nSectorSize / 4));
  for (uint32_t sector : fatSectorList) {
    int64_t at = sectorOffset(sector);
    if (at < 0) return Status::Error("damaged compound document (FAT sector)");
    for (uint32_t i = 0; i < m_nSectorSize / 4; ++i) {
      m_fat.push_back(ReadLittleEndian32(m_bytes, static_cast<size_t>(at) + 4 * i));
    }
  }

  // The directory: a chain of 128-byte entries. Its size is unknown up front;
  // the chain's length bounds it.
  Result<std::string> directory = ReadChain(firstDirectory, UINT64_MAX, false);
  if (!directory.ok()) return directory.status();
  for (size_t at = 0; at + 128 <= directory->size(); at += 128) {
    std::string_view raw(directory->data() + at, 128);
    Entry entry;
    uint16_t nameBytes = ReadLittleEndian16(raw, 64);
    // The stored length counts bytes, including the terminating zero, and is capped at the 64-byte
    // field: "Root Entry", stored as 22 bytes, yields 20 bytes, which are ten UTF-16 units.
    if (nameBytes > 64) nameBytes = 64;
    if (nameBytes >= 2) nameBytes -= 2;  // the terminating zero
    entry.name = Utf16ToUtf8(raw.substr(0, nameBytes), Utf16Order::kLittleEndian);
    entry.type = static_cast<uint8_t>(raw[66]);
    entry.left = ReadLittleEndian32(raw, 68);
    entry.right = ReadLittleEndian32(raw, 72);
    entry.child = ReadLittleEndian32(raw, 76);
    entry.start = ReadLittleEndian32(raw, 116);
    entry.size = ReadLittleEndian32(raw, 120);
    // The upper 32 bits of the size are read only for 4096-byte sectors.
    if (shift == 12) entry.size |= static_cast<uint64_t>(ReadLittleEndian32(raw, 124)) << 32;
    m_entries.push_back(std::move(entry));
  }
  // Lookups start at m_entries[0].child, so a directory that is empty or has no root first is
  // refused here.
  if (m_entries.empty() || m_entries[0].type != 5) {
    return Status::Error("damaged compound document (no root entry)");
  }

  // With no mini FAT, both it and the mini stream stay empty, and then only a small stream of zero
  // length can be read.
  if (miniFatSectors > 0 && firstMiniFat != kEndOfChain) {
    Result<std::string> miniFat = ReadChain(firstMiniFat, UINT64_MAX, false);
    if (!miniFat.ok()) return miniFat.status();
    for (size_t at = 0; at + 4 <= miniFat->size(); at += 4)
      m_miniFat.push_back(ReadLittleEndian32(*miniFat, at));
    Result<std::string> miniStream = ReadChain(m_entries[0].start, m_entries[0].size, false);
    if (!miniStream.ok()) return miniStream.status();
    m_strMiniStream = std::move(*miniStream);
  }
  return Status::Ok();
}

Result<std::string> CCompoundFile::ReadChain(uint32_t start, uint64_t size, bool mini) const {
  const std::vector<uint32_t>& table = mini ? m_miniFat : m_fat;
  const uint32_t unit = mini ? 64 : m_nSectorSize;
  std::string_view source = mini ? std::string_view(m_strMiniStream) : m_bytes;
  // A known size larger than its source can never be filled, so it is refused before copying;
  // UINT64_MAX means read to the end of the chain.
  if (size != UINT64_MAX && size > source.size()) {
    return Result<std::string>::Error(
        "damaged compound document (a stream is larger than the file)");
  }
  std::string out;
  uint32_t sector = start;
  // A chain can never be longer than the table: more steps mean a loop.
  size_t steps = 0;
  while (sector != kEndOfChain && out.size() < size) {
    // After table.size() steps some sector must have repeated, so the chain would loop forever.
    if (sector >= table.size() || ++steps > table.size()) {
      return Result<std::string>::Error("damaged compound document (broken sector chain)");
    }
    // Regular sectors skip the header's room and mini sectors do not: sector 3 is at 2048 with
    // 512-byte sectors, while mini sector 3 is at 192.
    uint64_t at =
        mini ? static_cast<uint64_t>(sector) * unit : static_cast<uint64_t>(sector + 1) * unit;
    if (at + unit > source.size()) {
      // The last sector of a file may be cut short by its writer.
      if (at >= source.size()) {
        return Result<std::string>::Error("damaged compound document (sector past the end)");
      }
      out.append(source.substr(static_cast<size_t>(at)));
    } else {
      out.append(source.substr(static_cast<size_t>(at), unit));
    }
    sector = table[sector];
  }
  if (size != UINT64_MAX) {
    if (out.size() < size) {
      return Result<std::string>::Error("damaged compound document (a stream is cut short)");
    }
    // Chains hold whole sectors, so the tail past the stream's size is cut off.
    out.resize(static_cast<size_t>(size));
  }
  return out;
}

std::vector<uint32_t> CCompoundFile::RootChildren() const {
  std::vector<uint32_t> found;
  // Depth-first over the siblings from the root's child. seen stops link cycles, and kNoStream or
  // an id past the table ends a branch. The order follows the stack, not the names.
  std::vector<uint32_t> pending{m_entries[0].child};
  std::vector<bool> seen(m_entries.size(), false);
  while (!pending.empty()) {
    uint32_t id = pending.back();
    pending.pop_back();
    if (id == kNoStream || id >= m_entries.size() || seen[id]) continue;
    seen[id] = true;
    found.push_back(id);
    pending.push_back(m_entries[id].left);
    pending.push_back(m_entries[id].right);
  }
  return found;
}

std::vector<std::string> CCompoundFile::RootEntryNames() const {
  std::vector<std::string> names;
  for (uint32_t id : RootChildren()) names.push_back(m_entries[id].name);
  return names;
}

const CCompoundFile::Entry* CCompoundFile::FindRootChild(std::string_view name) const {
  const std::string wanted = ToLower(name);
  for (uint32_t id : RootChildren()) {
    // Only streams (type 2) match, and the first in walk order wins when names differ only in
    // case.
    if (m_entries[id].type == 2 && ToLower(m_entries[id].name) == wanted) return &m_entries[id];
  }
  return nullptr;
}

bool CCompoundFile::HasStream(std::string_view name) const {
  return FindRootChild(name) != nullptr;
}

Result<std::string> CCompoundFile::ReadStream(std::string_view name) const {
  const Entry* entry = FindRootChild(name);
  if (entry == nullptr) {
    return Result<std::string>::Error("the compound document has no stream " + std::string(name));
  }
  // Streams below the mini cutoff are read from the mini stream, and all others from regular
  // sectors.
  return ReadChain(entry->start, entry->size, entry->size < m_nMiniCutoff);
}

}  // namespace quillory
