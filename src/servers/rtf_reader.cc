#include "servers/rtf_reader.h"

#include <map>
#include <vector>

#include "platform/text_encoding.h"
#include "servers/text_encoding.h"

namespace quillory {

namespace {

// At most this many group states are stored. Deeper groups are only counted in m_overflow, and
// everything inside them is skipped, so hostile nesting cannot grow memory.
constexpr size_t kMaxDepth = 1000;

// The code page of a font's \fcharset.
int CharsetToCodePage(int charset, int ansiCodePage) {
  // Only the listed charsets get their own code page. Any other value, including those named in
  // the default's comment, falls back to the document's ANSI code page at the time the font is
  // defined.
  switch (charset) {
    case 77:
      return 10000;
    case 128:
      return 932;
    case 129:
      return 949;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    case 255:
      return 437;
    default:
      return ansiCodePage;  // 0 ANSI, 1 default, 2 symbol, unknown
  }
}

// Destinations whose text is not document text.
bool IsSkippedDestination(std::string_view word) {
  // Matched against whole control-word names by a linear scan. A match marks the current group
  // skipped, and nested groups inherit the flag through the copied state. \fonttbl is handled
  // apart from this list because its \f, \fcharset and \cpg words must still be seen.
  static constexpr std::string_view kSkipped[] = {"colortbl",
                                                  "stylesheet",
                                                  "info",
                                                  "pict",
                                                  "objdata",
                                                  "objclass",
                                                  "objname",
                                                  "header",
                                                  "headerl",
                                                  "headerr",
                                                  "headerf",
                                                  "footer",
                                                  "footerl",
                                                  "footerr",
                                                  "footerf",
                                                  "xmlnstbl",
                                                  "listtable",
                                                  "listoverridetable",
                                                  "revtbl",
                                                  "rsidtbl",
                                                  "generator",
                                                  "themedata",
                                                  "colorschememapping",
                                                  "datastore",
                                                  "latentstyles",
                                                  "fldinst",
                                                  "bkmkstart",
                                                  "bkmkend",
                                                  "pgdsctbl",
                                                  "filetbl",
                                                  "pntxta",
                                                  "pntxtb",
                                                  "txe",
                                                  "xe",
                                                  "tc",
                                                  "template",
                                                  "userprops",
                                                  "docvar",
                                                  "nonshppict",
                                                  "shpinst",
                                                  "atnauthor",
                                                  "atnid",
                                                  "annotation",
                                                  "private",
                                                  "mmathPr",
                                                  "operator",
                                                  "author",
                                                  "company",
                                                  "title",
                                                  "subject",
                                                  "keywords",
                                                  "comment",
                                                  "doccomm",
                                                  "falt",
                                                  "panose",
                                                  "blipuid",
                                                  "passwordhash",
                                                  "wgrffmtfilter"};
  for (std::string_view s : kSkipped) {
    if (word == s) return true;
  }
  return false;
}

struct GroupState {
  bool skip = false;       // nothing of this group is text
  bool fontTable = false;  // inside \fonttbl: control words define fonts
  int unicodeSkip = 1;     // \ucN: fallback characters after \uN
  int codePage = 1252;
};

class CRtfParser {
 public:
  explicit CRtfParser(std::string_view bytes) : m_bytes(bytes) {}

  std::string Parse() {
    m_stack.push_back(GroupState{});
    bool started = false;
    while (m_pos < m_bytes.size()) {
      char c = m_bytes[m_pos];
      if (c == '{') {
        ++m_pos;
        // Pending bytes belong to the group they were read in, so they are converted before the
        // new group can change the code page.
        Flush();
        // The first '{' opens the document's own group and keeps the base state instead of pushing
        // one. A '}' seen while only that state is left therefore ends parsing, and text after it
        // is ignored.
        if (!started) {
          started = true;  // the document's own group
          continue;
        }
        // Closes pay off m_overflow before any pop. The stack therefore returns to exactly the
        // depth it had when overflow began, and braces stay matched even for 200000 levels.
        if (m_stack.size() >= kMaxDepth || m_overflow > 0) {
          ++m_overflow;
        } else {
          m_stack.push_back(m_stack.back());
        }
        m_pendingSkip = 0;
      } else if (c == '}') {
        ++m_pos;
        Flush();
        m_pendingSkip = 0;
        if (m_overflow > 0) {
          --m_overflow;
        } else if (m_stack.size() > 1) {
          m_stack.pop_back();
        } else {
          break;  // the document's group is closed
        }
      } else if (c == '\\') {
        ControlSequence();
      } else if (c == '\r' || c == '\n') {
        // Raw line ends in the source are never text. In "\b0\r\n text" the CR LF is dropped and
        // the space is kept, giving "bold text".
        ++m_pos;
      } else {
        ++m_pos;
        Literal(static_cast<unsigned char>(c));
      }
    }
    // End of data without the closing brace still keeps what was read. A high surrogate left
    // waiting is written as U+FFFD.
    Flush();
    FlushSurrogate();
    return std::move(m_out);
  }

 private:
  GroupState& State() { return m_stack.back(); }
  bool Skipping() { return m_overflow > 0 || State().skip || State().fontTable; }

  void Literal(unsigned char byte) {
    if (m_pendingSkip > 0) {
      --m_pendingSkip;
      return;
    }
    if (Skipping() || byte == 0) return;
    m_pending.push_back(static_cast<char>(byte));
  }

  // An unpaired high surrogate is written first so it stays ahead of the later text.
  void Flush() {
    if (m_pending.empty()) return;
    FlushSurrogate();
    m_out += CodePageToUtf8(m_pending, State().codePage);
    m_pending.clear();
  }

  void FlushSurrogate() {
    if (m_highSurrogate != 0) {
      AppendUtf8(m_out, 0xFFFD);
      m_highSurrogate = 0;
    }
  }

  void Emit(std::string_view text) {
    if (Skipping()) return;
    Flush();
    FlushSurrogate();
    m_out += text;
  }

  void EmitCodePoint(uint32_t cp) {
    if (Skipping()) return;
    Flush();
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      FlushSurrogate();
      m_highSurrogate = cp;
      return;
    }
    if (cp >= 0xDC00 && cp <= 0xDFFF && m_highSurrogate != 0) {
      AppendUtf8(m_out, 0x10000 + ((m_highSurrogate - 0xD800) << 10) + (cp - 0xDC00));
      m_highSurrogate = 0;
      return;
    }
    FlushSurrogate();
    AppendUtf8(m_out, cp);
  }

  // Handles three forms: \' with hex digits, a control symbol (a non-letter), and a control word
  // with an optional signed number. A backslash at the very end of the data is ignored.
  void ControlSequence() {
    ++m_pos;  // the backslash
    if (m_pos >= m_bytes.size()) return;
    char c = m_bytes[m_pos];
    if (c == '\'') {
      ++m_pos;
      int value = 0;
      int digits = 0;
      // Reads at most two hex digits; "\'8" gives byte 8, and no digits gives nothing. The byte
      // goes through Literal, so it uses the code page and can count as a fallback character.
      while (digits < 2 && m_pos < m_bytes.size()) {
        char h = m_bytes[m_pos];
        int v = (h >= '0' && h <= '9')   ? h - '0'
                : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                         : -1;
        if (v < 0) break;
        value = value * 16 + v;
        ++digits;
        ++m_pos;
      }
      if (digits > 0) Literal(static_cast<unsigned char>(value));
      return;
    }
    if (!IsLetter(c)) {
      ++m_pos;
      Flush();
      if (m_pendingSkip > 0) {
        --m_pendingSkip;
        return;
      }
      Symbol(c);
      return;
    }
    size_t start = m_pos;
    while (m_pos < m_bytes.size() && IsLetter(m_bytes[m_pos]) && m_pos - start < 32) ++m_pos;
    std::string_view word = m_bytes.substr(start, m_pos - start);
    bool hasParameter = false;
    int parameter = 0;
    size_t numberStart = m_pos;
    if (m_pos < m_bytes.size() && m_bytes[m_pos] == '-') ++m_pos;
    size_t digitsStart = m_pos;
    long long value = 0;
    while (m_pos < m_bytes.size() && m_bytes[m_pos] >= '0' && m_bytes[m_pos] <= '9') {
      // Overlong numbers saturate; all their digits still belong to the word.
      value = std::min<long long>(value * 10 + (m_bytes[m_pos] - '0'), INT32_MAX);
      ++m_pos;
    }
    if (m_pos > digitsStart) {
      hasParameter = true;
      parameter = static_cast<int>(m_bytes[numberStart] == '-' ? -value : value);
    } else {
      // A '-' without digits is not a parameter and is read again as text.
      m_pos = numberStart;
    }
    // Only a single space is taken as the delimiter. A line end here is left to Parse, which drops
    // it.
    if (m_pos < m_bytes.size() && m_bytes[m_pos] == ' ') ++m_pos;  // the delimiter
    Flush();
    if (word == "bin") {
      // Raw binary data follows; it is never text, even when it looks like it.
      size_t length = hasParameter && parameter > 0 ? static_cast<size_t>(parameter) : 0;
      m_pos += std::min(length, m_bytes.size() - m_pos);
      return;
    }
    // Any other control word counts as one fallback character and is otherwise ignored.
    if (m_pendingSkip > 0) {
      --m_pendingSkip;
      return;
    }
    ControlWord(word, hasParameter, parameter);
  }

  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

  void Symbol(char c) {
    switch (c) {
      case '\\':
        Emit("\\");
        break;
      case '{':
        Emit("{");
        break;
      case '}':
        Emit("}");
        break;
      case '~':
        EmitCodePoint(0xA0);
        break;
      case '_':
        Emit("-");
        break;
      case '\r':
      case '\n':
        Emit("\n");
        break;
      case '*':
        State().skip = true;
        break;  // an optional destination we do not know
      default:
        break;  // \- optional hyphen, \: index entries, ...
    }
  }

  void ControlWord(std::string_view word, bool hasParameter, int parameter) {
    GroupState& state = State();
    if (word == "u" && hasParameter) {
      int value = parameter < 0 ? parameter + 65536 : parameter;
      if (value >= 0 && value <= 0xFFFF) EmitCodePoint(static_cast<uint32_t>(value));
      m_pendingSkip = state.unicodeSkip;
      return;
    }
    if (word == "uc") {
      state.unicodeSkip = hasParameter ? std::max(0, std::min(parameter, 16)) : 1;
    } else if (word == "par" || word == "line" || word == "sect" || word == "page" ||
               word == "row" || word == "nestrow") {
      Emit("\n");
    } else if (word == "tab" || word == "cell" || word == "nestcell") {
      Emit("\t");
    } else if (word == "emdash") {
      EmitCodePoint(0x2014);
    } else if (word == "endash") {
      EmitCodePoint(0x2013);
    } else if (word == "bullet") {
      EmitCodePoint(0x2022);
    } else if (word == "lquote") {
      EmitCodePoint(0x2018);
    } else if (word == "rquote") {
      EmitCodePoint(0x2019);
    } else if (word == "ldblquote") {
      EmitCodePoint(0x201C);
    } else if (word == "rdblquote") {
      EmitCodePoint(0x201D);
    } else if (word == "emspace" || word == "enspace" || word == "qmspace") {
      Emit(" ");
    } else if (word == "ansi") {
      SetAnsiCodePage(1252);
    } else if (word == "mac") {
      SetAnsiCodePage(10000);
    } else if (word == "pc") {
      SetAnsiCodePage(437);
    } else if (word == "pca") {
      SetAnsiCodePage(850);
    } else if (word == "ansicpg" && hasParameter) {
      SetAnsiCodePage(parameter);
    } else if (word == "fonttbl") {
      // Marks the font-table group, so font names are not text. Groups nested in it inherit the
      // flag, and there \f names the font being defined.
      state.fontTable = true;
    } else if (word == "f" && hasParameter) {
      // Outside the table, \f selects a font's code page for the current group. A font absent from
      // the table uses the ANSI code page.
      if (state.fontTable) {
        m_definedFont = parameter;
      } else {
        auto it = m_fontCodePages.find(parameter);
        state.codePage = it != m_fontCodePages.end() ? it->second : m_ansiCodePage;
      }
    } else if (word == "deff" && hasParameter) {
      m_defaultFont = parameter;
    } else if (word == "fcharset" && hasParameter && state.fontTable) {
      // Only honoured inside the font table. The mapping uses the ANSI code page current at this
      // point.
      m_fontCodePages[m_definedFont] = CharsetToCodePage(parameter, m_ansiCodePage);
      ApplyDefaultFont();
    } else if (word == "cpg" && hasParameter && state.fontTable) {
      m_fontCodePages[m_definedFont] = parameter;
      ApplyDefaultFont();
    } else if (IsSkippedDestination(word)) {
      state.skip = true;
    }
  }

  // Every open level is rewritten, so a code page chosen earlier by \f in an open group is
  // replaced as well.
  void SetAnsiCodePage(int codePage) {
    m_ansiCodePage = codePage;
    for (GroupState& state : m_stack) state.codePage = codePage;
  }

  // Text before any \f is in the default font (\deff).
  void ApplyDefaultFont() {
    // Only the base state is updated, and only when the entry being defined is the \deff font.
    // Groups that are already open keep their code page.
    if (m_definedFont != m_defaultFont) return;
    if (m_stack.size() >= 1) m_stack.front().codePage = m_fontCodePages[m_defaultFont];
  }

  std::string_view m_bytes;
  size_t m_pos = 0;
  std::vector<GroupState> m_stack;
  size_t m_overflow = 0;  // groups opened past kMaxDepth
  int m_pendingSkip = 0;  // fallback characters still to skip after \uN
  uint32_t m_highSurrogate = 0;
  std::string m_pending;  // code-page bytes not yet converted
  std::string m_out;
  int m_ansiCodePage = 1252;
  // Font number whose table entry is being read; each \f inside the table sets it.
  int m_definedFont = 0;
  int m_defaultFont = 0;
  // Font number to code page, filled only from \fcharset and \cpg in the font table.
  std::map<int, int> m_fontCodePages;
};

}  // namespace

bool LooksLikeRtf(std::string_view bytes) {
  // An optional UTF-8 byte-order mark may come first. substr on short input just returns less, so
  // empty or short input is not RTF.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return bytes.substr(0, 5) == "{\\rtf";
}

Result<std::string> ReadRtfText(std::string_view bytes) {
  if (!LooksLikeRtf(bytes)) return Result<std::string>::Error("not an RTF document");
  // LooksLikeRtf removed the mark only from its own copy, so it is removed again here.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return CRtfParser(bytes).Parse();
}

}  // namespace quillory
