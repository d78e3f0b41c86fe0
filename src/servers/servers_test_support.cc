/*
 * Builds test inputs: fixture paths under the source tree, ZIP packages made with libzip, a
 * minimal DOCX package around given body XML, and a ZIP whose one large entry inflates far beyond
 * its compressed size. MakeDocx hands its parts to MakeZip, which writes them through libzip into
 * a scratch file and reads the file back. MakeZipBomb instead writes the archive byte by byte
 * through WriteZip, Put16 and Put32, since its entry is a deflate stream and CRC assembled from
 * repeated chunks rather than compressed from data in memory.
 */
#include "servers/servers_test_support.h"

#include <zip.h>
#include <zlib.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/file_system.h"
#include "testing/fake_env.h"

namespace quillory {

std::string FixturePath(const std::string& name) {
  // With QUILLORY_SOURCE_DIR unset, fixture paths are relative to the working directory.
  const char* source = std::getenv("QUILLORY_SOURCE_DIR");
  return std::string(source ? source : ".") + "/tests/data/convert/" + name;
}

std::string ReadFixture(const std::string& name) {
  std::optional<std::string> bytes = ReadWholeFile(FixturePath(name));
  if (!bytes) throw std::runtime_error("missing fixture " + name);
  return *bytes;
}

std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& parts) {
  ScratchFolder scratch;
  const std::string path = scratch / "package.zip";
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("zip_open failed");
  for (const auto& [name, contents] : parts) {
    // The final 0 tells libzip not to free the buffer, so the data must stay alive until
    // zip_close.
    zip_source_t* source = zip_source_buffer(archive, contents.data(), contents.size(), 0);
    // ZIP_FL_OVERWRITE makes a later part with the same name replace an earlier one.
    zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
  }
  // The buffers are read here, while `parts` is still alive.
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
  // value() throws if the archive cannot be read back.
  return ReadWholeFile(path).value();
}

namespace {

// Little-endian, as ZIP fields are: Put16(out, 0x1234) appends 0x34 then 0x12, and Put32 writes
// its low half first.
void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

struct RawEntry {
  std::string name;
  std::string deflated;  // raw deflate stream
  uint32_t crc = 0;
  uint64_t size = 0;
};

std::string RawDeflate(const std::string& data, int flush) {
  z_stream z{};
  // windowBits -15 gives a raw deflate stream with no zlib header or checksum; the output buffer
  // is sized from deflateBound so that one deflate call takes all the input.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, flush);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

// A ZIP archive (no ZIP64: sizes must stay below 4 GB) of deflated entries.
std::string WriteZip(const std::vector<RawEntry>& entries) {
  std::string out;
  std::string directory;
  for (const RawEntry& e : entries) {
    // Taken before the local header is written, so the central entry points at that header.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    // The local and central headers share their middle fields; the central one adds a leading
    // version field, then comment length, disk, attributes and the local-header offset after the
    // extra-field length.
    auto header = [&](std::string& to, bool central) {
      Put32(to, central ? 0x02014b50 : 0x04034b50);
      if (central) Put16(to, 20);
      Put16(to, 20);  // version needed
      Put16(to, 0);   // flags
      Put16(to, 8);   // deflate
      Put16(to, 0);
      Put16(to, 0x21);  // time, date
      Put32(to, e.crc);
      Put32(to, static_cast<uint32_t>(e.deflated.size()));
      Put32(to, static_cast<uint32_t>(e.size));
      Put16(to, static_cast<uint32_t>(e.name.size()));
      Put16(to, 0);
      if (central) {
        Put16(to, 0);
        Put16(to, 0);
        Put16(to, 0);
        Put32(to, 0);
        Put32(to, offset);
      }
      to += e.name;
    };
    header(out, false);
    out += e.deflated;
    header(directory, true);
  }
  // End-of-directory record: zero disk numbers, the entry count twice, the directory size and
  // offset, and an empty comment.
  const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
  out += directory;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(directory.size()));
  Put32(out, directoryOffset);
  Put16(out, 0);
  return out;
}

RawEntry Deflated(const std::string& name, const std::string& data) {
  // The recorded size is the uncompressed length, and the CRC is computed over the uncompressed
  // data.
  RawEntry e{name, RawDeflate(data, Z_FINISH), 0, data.size()};
  e.crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  return e;
}

}  // namespace

std::string MakeZipBomb(uint64_t inflatedBytes, uint32_t declaredBytes) {
  // One megabyte of zeros deflated and ended with a full flush is
  // byte-aligned and refers to nothing before it, so copies of it chain into
  // one valid stream; an empty final block (bits 1, 01, then end of block)
  // closes it.
  const std::string megabyte(1u << 20, '\0');
  const std::string chunk = RawDeflate(megabyte, Z_FULL_FLUSH);
  const uLong chunkCrc =
      crc32(0, reinterpret_cast<const Bytef*>(megabyte.data()), static_cast<uInt>(megabyte.size()));
  RawEntry bomb{"word/document.xml", "", 0, 0};
  uLong crc = 0;
  // Only whole megabytes are added: 1 << 30 gives 1024 chunks, while any value below 1 MB gives an
  // entry that inflates to nothing.
  for (uint64_t done = 0; done + megabyte.size() <= inflatedBytes; done += megabyte.size()) {
    bomb.deflated += chunk;
    // crc32_combine extends the running CRC by one more megabyte of zeros without rereading the
    // data.
    crc = crc32_combine(crc, chunkCrc, static_cast<z_off_t>(megabyte.size()));
    bomb.size += megabyte.size();
  }
  bomb.deflated += std::string("\x03\x00", 2);
  bomb.crc = static_cast<uint32_t>(crc);
  // A nonzero declaredBytes replaces the recorded size, so the header can claim a size other than
  // the real one.
  if (declaredBytes != 0) bomb.size = declaredBytes;
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  return WriteZip({Deflated("[Content_Types].xml", "<Types/>"),
                   Deflated("_rels/.rels",
                            "<Relationships><Relationship Id=\"rId1\" Type=\"" + rel +
                                "/officeDocument\" Target=\"word/document.xml\"/></Relationships>"),
                   bomb});
}

std::string MakeDocx(const std::string& bodyXml,
                     std::vector<std::pair<std::string, std::string>> extraParts,
                     const std::string& documentRels) {
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::vector<std::pair<std::string, std::string>> parts = {
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" +
           rel +
           "/officeDocument\" Target=\"word/document.xml\"/>"
           "</Relationships>"},
      {"word/document.xml",
       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
       "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
       "<w:body>" +
           bodyXml + "</w:body></w:document>"},
  };
  if (!documentRels.empty()) {
    parts.push_back({"word/_rels/document.xml.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                     "relationships\">" +
                         documentRels + "</Relationships>"});
  }
  for (auto& part : extraParts) parts.push_back(std::move(part));
  return MakeZip(parts);
}

}  // namespace quillory
