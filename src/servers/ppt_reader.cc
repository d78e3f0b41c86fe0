/*
 * Reads slide text from a binary PowerPoint file by walking the "PowerPoint Document" stream as a
 * tree of records, each with an 8-byte header. The structured path starts at the Current User
 * stream and follows the chain of user edits to build a map from persist id to stream offset. It
 * then finds the document record and takes each slide's text from the slide list and from the
 * slide's drawing, adding notes matched by notes id. If that path fails for any reason but
 * encryption, a fallback scans every text atom outside the main master into one slide.
 */
#include "servers/ppt_reader.h"

#include <map>
#include <optional>
#include <set>

#include "platform/text_encoding.h"
#include "servers/compound_file.h"

namespace quillory {

namespace {

enum RecordType : uint16_t {
  kDocument = 0x03E8,
  kSlide = 0x03EE,
  kSlideAtom = 0x03EF,
  kNotes = 0x03F0,
  kSlidePersistAtom = 0x03F3,
  kMainMaster = 0x03F8,
  kOutlineTextRefAtom = 0x0F9E,
  kTextHeaderAtom = 0x0F9F,
  kTextCharsAtom = 0x0FA0,
  kTextBytesAtom = 0x0FA8,
  kUserEditAtom = 0x0FF5,
  kCurrentUserAtom = 0x0FF6,
  kSlideListWithText = 0x0FF0,
  kPersistDirectoryAtom = 0x1772,
  kClientTextbox = 0xF00D,
};

// TextHeaderAtom text types.
constexpr uint32_t kTitleText = 0;
constexpr uint32_t kCenterTitleText = 6;

constexpr int kMaxDepth = 64;

// Offsets refer to the stream the record was read from; version 0xF marks a container whose body
// is a sequence of records.
struct Record {
  uint16_t version = 0;
  uint16_t instance = 0;
  uint16_t type = 0;
  size_t bodyStart = 0;
  size_t bodyLength = 0;
  bool IsContainer() const { return version == 0xF; }
};

// The record at offset, when its header and body lie within the stream.
std::optional<Record> RecordAt(std::string_view stream, size_t offset) {
  // Written as a subtraction so that offset+8 cannot overflow; fewer than 8 bytes left means no
  // record.
  if (offset > stream.size() || stream.size() - offset < 8) return std::nullopt;
  Record r;
  const uint16_t verInstance = ReadLittleEndian16(stream, offset);
  r.type = ReadLittleEndian16(stream, offset + 2);
  // The low 4 bits are the version and the upper 12 the instance, so 0x002F gives version 15,
  // instance 2.
  r.version = verInstance & 0xF;
  r.instance = verInstance >> 4;
  r.bodyStart = offset + 8;
  r.bodyLength = ReadLittleEndian32(stream, offset + 4);
  // A body length that runs past the stream end rejects the record.
  if (r.bodyLength > stream.size() - r.bodyStart) return std::nullopt;
  return r;
}

// The records directly inside a container (those that fit in it).
std::vector<Record> Children(std::string_view stream, const Record& parent) {
  // Stops at the first child that cannot be read or overruns its parent and keeps those before it;
  // fewer than 8 trailing bytes are ignored.
  std::vector<Record> list;
  size_t at = parent.bodyStart;
  const size_t end = parent.bodyStart + parent.bodyLength;
  while (at + 8 <= end) {
    std::optional<Record> r = RecordAt(stream, at);
    if (!r || r->bodyStart + r->bodyLength > end) break;
    list.push_back(*r);
    at = r->bodyStart + r->bodyLength;
  }
  return list;
}

// A text atom's text: paragraphs end with CR, a vertical tab breaks a line.
std::vector<std::string> AtomParagraphs(std::string_view stream, const Record& r) {
  std::string_view body = stream.substr(r.bodyStart, r.bodyLength);
  std::string text =
      r.type == kTextCharsAtom ? Utf16ToUtf8(body, Utf16Order::kLittleEndian) : Latin1ToUtf8(body);
  std::vector<std::string> paragraphs;
  std::string current;
  for (char c : text) {
    if (c == '\r') {
      paragraphs.push_back(std::move(current));
      current.clear();
    } else if (c == '\v') {
      current.push_back('\n');
    } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') {
      current.push_back(c);
    }
  }
  // The last paragraph is kept even without a closing CR, and empty ones are dropped after:
  // "A\rB\vC\r" yields "A" and "B\nC".
  paragraphs.push_back(std::move(current));
  std::vector<std::string> kept;
  for (std::string& p : paragraphs) {
    // "*" alone is the placeholder of a slide-number or date field.
    if (!p.empty() && p != "*") kept.push_back(std::move(p));
  }
  return kept;
}

bool IsTextAtom(const Record& r) { return r.type == kTextCharsAtom || r.type == kTextBytesAtom; }

struct TextBlock {
  // A block with no header atom keeps type 4, which AddBlock counts as neither title kind, so its
  // text goes to the body.
  uint32_t textType = 4;
  std::vector<std::string> paragraphs;
};

// The first title-typed block becomes the title, its paragraphs joined by spaces; later title
// blocks and all others go to the body, and every block goes to notes when notes is set.
void AddBlock(SlideText& slide, const TextBlock& block, bool notes) {
  if (notes) {
    slide.notes.insert(slide.notes.end(), block.paragraphs.begin(), block.paragraphs.end());
  } else if ((block.textType == kTitleText || block.textType == kCenterTitleText) &&
             slide.title.empty()) {
    for (size_t i = 0; i < block.paragraphs.size(); ++i) {
      if (i > 0) slide.title.push_back(' ');
      slide.title += block.paragraphs[i];
    }
  } else {
    slide.body.insert(slide.body.end(), block.paragraphs.begin(), block.paragraphs.end());
  }
}

// The text blocks of a drawing, in order. Text boxes that only refer to the
// slide list (OutlineTextRefAtom) are skipped: that text comes from the list.
void CollectDrawingText(std::string_view stream, const Record& container, int depth,
                        std::vector<TextBlock>& out) {
  // The depth limit bounds the recursion on deeply nested containers.
  if (depth > kMaxDepth) return;
  for (const Record& child : Children(stream, container)) {
    if (child.type == kClientTextbox) {
      TextBlock block;
      bool reference = false;
      for (const Record& atom : Children(stream, child)) {
        if (atom.type == kOutlineTextRefAtom) reference = true;
        // If a text box holds several header atoms, the last one sets the block's type.
        if (atom.type == kTextHeaderAtom && atom.bodyLength >= 4) {
          block.textType = ReadLittleEndian32(stream, atom.bodyStart);
        }
        if (IsTextAtom(atom)) {
          for (std::string& p : AtomParagraphs(stream, atom))
            block.paragraphs.push_back(std::move(p));
        }
      }
      if (!reference && !block.paragraphs.empty()) out.push_back(std::move(block));
    } else if (child.IsContainer()) {
      CollectDrawingText(stream, child, depth + 1, out);
    }
  }
}

class CPptReader {
 public:
  explicit CPptReader(std::string_view stream) : m_stream(stream) {}

  // The structured reading; an error when the edit chain cannot be followed.
  Result<std::vector<SlideText>> ReadStructured(std::string_view currentUser) {
    // The Current User record sits at the stream start; its body at +8 holds the offset of the
    // newest user edit.
    std::optional<Record> cu = RecordAt(currentUser, 0);
    if (!cu || cu->type != kCurrentUserAtom || cu->bodyLength < 12) {
      return Result<std::vector<SlideText>>::Error("no current user record");
    }
    uint32_t offset = ReadLittleEndian32(currentUser, cu->bodyStart + 8);
    std::optional<uint32_t> documentRef;
    std::set<uint32_t> visited;
    // An offset of 0 ends the chain only once the document reference is known, so the first edit
    // is read even when its offset is 0.
    while (offset != 0 || !documentRef) {
      // A repeated offset or more than 10000 edits stops the walk, so a cyclic chain cannot loop
      // forever.
      if (!visited.insert(offset).second || visited.size() > 10000) {
        return Result<std::vector<SlideText>>::Error("looping edit chain");
      }
      std::optional<Record> edit = RecordAt(m_stream, offset);
      if (!edit || edit->type != kUserEditAtom || edit->bodyLength < 28) {
        return Result<std::vector<SlideText>>::Error("no user edit record");
      }
      if (!documentRef) {
        // The newest edit names the document; an encryption session
        // reference (a longer record) means the objects are encrypted.
        if (edit->bodyLength >= 32) {
          return Result<std::vector<SlideText>>::Error("password-protected");
        }
        // Only the newest edit names the document; older edits add only their persist entries.
        documentRef = ReadLittleEndian32(m_stream, edit->bodyStart + 16);
      }
      // Every edit's persist directory is merged in newest-first order; the entry at +8 then gives
      // the previous edit.
      ReadPersistDirectory(ReadLittleEndian32(m_stream, edit->bodyStart + 12));
      offset = ReadLittleEndian32(m_stream, edit->bodyStart + 8);
    }
    std::optional<Record> document = PersistObject(*documentRef, kDocument);
    if (!document) return Result<std::vector<SlideText>>::Error("no document record");

    struct SlideEntry {
      uint32_t persistRef = 0;
      std::vector<TextBlock> listText;
    };
    std::vector<SlideEntry> slides;
    std::map<uint32_t, SlideEntry> notesById;
    for (const Record& list : Children(m_stream, *document)) {
      // Instance 0 is the slide list and instance 2 the notes list; other lists are skipped.
      if (list.type != kSlideListWithText || (list.instance != 0 && list.instance != 2)) continue;
      SlideEntry* current = nullptr;
      for (const Record& r : Children(m_stream, list)) {
        // Each persist atom opens a new entry; notes entries are keyed by the id at +12, and a
        // repeated id replaces the earlier entry.
        if (r.type == kSlidePersistAtom && r.bodyLength >= 16) {
          SlideEntry entry;
          entry.persistRef = ReadLittleEndian32(m_stream, r.bodyStart);
          if (list.instance == 0) {
            slides.push_back(std::move(entry));
            current = &slides.back();
          } else {
            uint32_t notesId = ReadLittleEndian32(m_stream, r.bodyStart + 12);
            current = &(notesById[notesId] = std::move(entry));
          }
        } else if (current != nullptr && r.type == kTextHeaderAtom && r.bodyLength >= 4) {
          // A header atom starts a new block; text atoms met before any header get a default
          // block.
          current->listText.push_back(TextBlock{ReadLittleEndian32(m_stream, r.bodyStart), {}});
        } else if (current != nullptr && IsTextAtom(r)) {
          if (current->listText.empty()) current->listText.push_back(TextBlock{});
          for (std::string& p : AtomParagraphs(m_stream, r)) {
            current->listText.back().paragraphs.push_back(std::move(p));
          }
        }
      }
    }

    std::vector<SlideText> result;
    // Slide-list text comes before drawing text; a slide whose record is missing still keeps its
    // list text.
    for (const SlideEntry& entry : slides) {
      SlideText slide;
      for (const TextBlock& block : entry.listText) AddBlock(slide, block, false);
      std::optional<Record> container = PersistObject(entry.persistRef, kSlide);
      if (container) {
        std::vector<TextBlock> drawing;
        CollectDrawingText(m_stream, *container, 0, drawing);
        for (const TextBlock& block : drawing) AddBlock(slide, block, false);
        for (const Record& r : Children(m_stream, *container)) {
          if (r.type != kSlideAtom || r.bodyLength < 20) continue;
          uint32_t notesId = ReadLittleEndian32(m_stream, r.bodyStart + 16);
          auto notes = notesById.find(notesId);
          // A notes id of 0 means no notes; an id absent from the notes list is ignored too.
          if (notesId == 0 || notes == notesById.end()) continue;
          for (const TextBlock& block : notes->second.listText) AddBlock(slide, block, true);
          if (std::optional<Record> page = PersistObject(notes->second.persistRef, kNotes)) {
            std::vector<TextBlock> noteText;
            CollectDrawingText(m_stream, *page, 0, noteText);
            for (const TextBlock& block : noteText) AddBlock(slide, block, true);
          }
        }
      }
      result.push_back(std::move(slide));
    }
    return result;
  }

  // Every text atom outside the masters, in stream order.
  SlideText ReadEverything() {
    SlideText slide;
    size_t at = 0;
    while (std::optional<Record> r = RecordAt(m_stream, at)) {
      Scan(*r, 0, slide);
      at = r->bodyStart + r->bodyLength;
    }
    return slide;
  }

 private:
  void Scan(const Record& r, int depth, SlideText& slide) {
    // Text inside the main master is skipped, so it does not enter the output.
    if (depth > kMaxDepth || r.type == kMainMaster) return;
    if (IsTextAtom(r)) {
      for (std::string& p : AtomParagraphs(m_stream, r)) slide.body.push_back(std::move(p));
    } else if (r.IsContainer()) {
      for (const Record& child : Children(m_stream, r)) Scan(child, depth + 1, slide);
    }
  }

  // Newer edits come first in the chain: an entry already known is newer.
  void ReadPersistDirectory(uint32_t offset) {
    std::optional<Record> dir = RecordAt(m_stream, offset);
    if (!dir || dir->type != kPersistDirectoryAtom) return;
    size_t at = dir->bodyStart;
    const size_t end = dir->bodyStart + dir->bodyLength;
    while (at + 4 <= end) {
      uint32_t packed = ReadLittleEndian32(m_stream, at);
      at += 4;
      // Each run packs its first persist id in the low 20 bits and its count in the high 12,
      // followed by that many offsets: 0x00300005 maps ids 5, 6 and 7. A run cut off by the
      // directory's end stops early.
      uint32_t first = packed & 0xFFFFF;
      uint32_t count = packed >> 20;
      for (uint32_t i = 0; i < count && at + 4 <= end; ++i, at += 4) {
        // emplace keeps an existing entry, so the newer edit's offset for an id wins.
        m_persist.emplace(first + i, ReadLittleEndian32(m_stream, at));
      }
    }
  }

  // Empty when the id is unknown or the record at its offset is missing or of another type.
  std::optional<Record> PersistObject(uint32_t persistId, uint16_t type) {
    auto it = m_persist.find(persistId);
    if (it == m_persist.end()) return std::nullopt;
    std::optional<Record> r = RecordAt(m_stream, it->second);
    if (!r || r->type != type) return std::nullopt;
    return r;
  }

  std::string_view m_stream;
  std::map<uint32_t, uint32_t> m_persist;  // persist id -> stream offset
};

}  // namespace

Result<std::vector<SlideText>> ReadPptSlides(std::string_view bytes) {
  auto file = CCompoundFile::Open(bytes);
  if (!file.ok()) return file.status();
  // An EncryptedPackage stream means the content is encrypted, so no reading is tried.
  if (file->HasStream("EncryptedPackage")) {
    return Result<std::vector<SlideText>>::Error("the presentation is password-protected");
  }
  auto stream = file->ReadStream("PowerPoint Document");
  if (!stream.ok()) return Result<std::vector<SlideText>>::Error("not a PowerPoint presentation");
  CPptReader reader(*stream);
  auto currentUser = file->ReadStream("Current User");
  // Without a Current User stream the structured reading is not tried and the scan is used
  // directly.
  if (currentUser.ok()) {
    auto slides = reader.ReadStructured(*currentUser);
    if (slides.ok()) return slides;
    // Only this message from ReadStructured is turned into an error; any other failure falls back
    // to the scan.
    if (slides.status().message() == "password-protected") {
      return Result<std::vector<SlideText>>::Error("the presentation is password-protected");
    }
  }
  SlideText everything = reader.ReadEverything();
  std::vector<SlideText> slides;
  // The fallback yields one slide, or none when no text was found.
  if (!everything.body.empty()) slides.push_back(std::move(everything));
  return slides;
}

}  // namespace quillory
