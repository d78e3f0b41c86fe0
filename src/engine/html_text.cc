/*
 * Turns UTF-8 HTML into title and body text in one forward pass, and inspects raw bytes for a
 * declared charset and for leading markup. CExtractor walks the page byte by byte, passing each
 * '<' to OnMarkup and each '&' to OnEntity; both return a resume position past the current one, so
 * the loop always advances. Visible bytes go through Append, which collapses blanks and routes
 * text to the title or the body. One ForwardFinder cache per searched byte is shared by every
 * scan, so searches for '>', '<' and quotes do not rescan the same bytes.
 */
#include "engine/html_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/text_encoding.h"

namespace quillory::engine {

namespace {

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Named character references a converter or an editor is likely to write:
// the whole Latin-1 block plus the usual typography.
const std::unordered_map<std::string_view, unsigned>& NamedEntities() {
  // Built once on first use; a function-local static is initialised only once, even under threads.
  // Its keys are views into the static arrays below, which live for the whole program.
  static const std::unordered_map<std::string_view, unsigned> table = [] {
    std::unordered_map<std::string_view, unsigned> t;
    // HTML's Latin-1 names, in code point order from U+00A0.
    static constexpr std::string_view kLatin1[96] = {
        "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
        "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
        "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
        "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
        "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
        "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
        "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
        "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
        "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
        "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
        "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
    // Index i maps to U+00A0 + i: "eacute" sits at index 73 and gives 0xE9.
    for (unsigned i = 0; i < 96; ++i) t.emplace(kLatin1[i], 0xA0 + i);
    static constexpr std::pair<std::string_view, unsigned> kOthers[] = {
        {"amp", '&'},       {"lt", '<'},        {"gt", '>'},       {"quot", '"'},
        {"apos", '\''},     {"OElig", 0x152},   {"oelig", 0x153},  {"Scaron", 0x160},
        {"scaron", 0x161},  {"Yuml", 0x178},    {"fnof", 0x192},   {"circ", 0x2C6},
        {"tilde", 0x2DC},   {"ensp", 0x2002},   {"emsp", 0x2003},  {"thinsp", 0x2009},
        {"zwnj", 0x200C},   {"zwj", 0x200D},    {"lrm", 0x200E},   {"rlm", 0x200F},
        {"ndash", 0x2013},  {"mdash", 0x2014},  {"lsquo", 0x2018}, {"rsquo", 0x2019},
        {"sbquo", 0x201A},  {"ldquo", 0x201C},  {"rdquo", 0x201D}, {"bdquo", 0x201E},
        {"dagger", 0x2020}, {"Dagger", 0x2021}, {"bull", 0x2022},  {"hellip", 0x2026},
        {"permil", 0x2030}, {"prime", 0x2032},  {"Prime", 0x2033}, {"lsaquo", 0x2039},
        {"rsaquo", 0x203A}, {"oline", 0x203E},  {"euro", 0x20AC},  {"trade", 0x2122},
        {"larr", 0x2190},   {"uarr", 0x2191},   {"rarr", 0x2192},  {"darr", 0x2193},
        {"harr", 0x2194},   {"minus", 0x2212},  {"le", 0x2264},    {"ge", 0x2265},
        {"ne", 0x2260},     {"infin", 0x221E},  {"alpha", 0x3B1},  {"beta", 0x3B2},
        {"gamma", 0x3B3},   {"delta", 0x3B4},   {"pi", 0x3C0},     {"mu", 0x3BC},
        {"sigma", 0x3C3},   {"omega", 0x3C9},   {"Omega", 0x3A9},  {"lambda", 0x3BB}};
    for (const auto& [name, code] : kOthers) t.emplace(name, code);
    return t;
  }();
  return table;
}

// Elements that do not break a word: "Hel<b>lo</b>" reads "Hello". Every
// other tag separates words.
bool IsInlineElement(std::string_view name) {
  // A linear search over thirty names. OnMarkup passes names already lowercased, so "<B>" matches
  // "b".
  static constexpr std::string_view kInline[] = {
      "a",      "abbr",   "b",   "bdi", "bdo",  "big", "cite", "code", "data",  "dfn",
      "em",     "font",   "i",   "kbd", "mark", "q",   "s",    "samp", "small", "span",
      "strike", "strong", "sub", "sup", "time", "tt",  "u",    "var",  "wbr",   "nobr"};
  return std::find(std::begin(kInline), std::end(kInline), name) != std::end(kInline);
}

// Forward-only search for one byte. Every scan of the extractor moves
// forward, so caching the last answer keeps the total work linear even for
// hostile input (thousands of '<' with no '>' after them).
class ForwardFinder {
 public:
  ForwardFinder(std::string_view text, char wanted) : m_text(text), m_wanted(wanted) {}
  // Reuses the last hit when the last search started at or before position and found a byte at or
  // after it, since nothing lies between them. With '>' in "a>b>c": From(0) searches and gives 1,
  // From(1) returns the cached 1, and From(2) searches again and gives 3.
  size_t From(size_t position) {
    if (m_nFound != std::string_view::npos && m_nFound >= position && m_nFrom <= position) {
      return m_nFound;
    }
    // A search from m_nFrom that found nothing shows that nothing follows any later position
    // either.
    if (m_nFound == std::string_view::npos && m_bSearched && m_nFrom <= position) {
      return std::string_view::npos;
    }
    m_bSearched = true;
    m_nFrom = position;
    m_nFound = position >= m_text.size() ? std::string_view::npos : m_text.find(m_wanted, position);
    return m_nFound;
  }

 private:
  std::string_view m_text;
  char m_wanted;
  bool m_bSearched = false;
  size_t m_nFrom = 0;
  size_t m_nFound = std::string_view::npos;
};

// A quoted attribute value longer than this is taken as an unclosed quote.
constexpr size_t kLongestQuotedValue = 4096;
constexpr size_t kLongestTitle = 1024;

class CExtractor {
 public:
  explicit CExtractor(std::string_view html)
      : m_html(html), m_gt(html, '>'), m_lt(html, '<'), m_dq(html, '"'), m_sq(html, '\'') {}

  HtmlText Run() {
    const size_t n = m_html.size();
    size_t i = 0;
    while (i < n) {
      const char c = m_html[i];
      if (c == '<') {
        i = OnMarkup(i);
      } else if (c == '&') {
        i = OnEntity(i);
      } else {
        Append(c);
        ++i;
      }
    }
    HtmlText result;
    result.title = std::move(m_strTitle);
    result.body = std::move(m_strBody);
    return result;
  }

 private:
  std::string& Target() { return m_bInTitle ? m_strTitle : m_strBody; }

  // Blanks only set m_bPendingSpace. One ' ' is written before the next visible byte, never at the
  // start of the target and never after another blank, so runs of blanks become one and leading
  // and trailing blanks vanish: "  a \n\t b " gives "a b".
  void Append(char c) {
    // A title that never ends (no </title>) must not swallow the page.
    if (m_bInTitle && m_strTitle.size() >= kLongestTitle) m_bInTitle = false;
    if (IsBlank(c)) {
      m_bPendingSpace = true;
      return;
    }
    std::string& out = Target();
    if (m_bPendingSpace && !out.empty() && out.back() != ' ') out.push_back(' ');
    m_bPendingSpace = false;
    out.push_back(c);
  }

  void AppendCodePoint(unsigned code) {
    // No-break, en, em and thin spaces only separate words. A soft hyphen and the zero-width
    // characters are dropped, so "co&shy;op" reads "coop".
    if (code == 0xA0 || code == 0x2002 || code == 0x2003 || code == 0x2009) {
      m_bPendingSpace = true;
      return;
    }
    if (code == 0xAD || code == 0x200B || code == 0x200C || code == 0x200D) return;  // invisible
    std::string encoded;
    AppendUtf8(encoded, code);
    for (char c : encoded) Append(c);
  }

  void BreakWord() { m_bPendingSpace = true; }

  // At '<': a tag, a comment, a declaration, or a literal '<'.
  size_t OnMarkup(size_t i) {
    const size_t n = m_html.size();
    // A comment with no "-->" swallows the rest of the page: "before <!-- unclosed" gives
    // "before".
    if (m_html.compare(i, 4, "<!--") == 0) {
      const size_t end = m_html.find("-->", i + 4);
      BreakWord();
      return end == std::string_view::npos ? n : end + 3;
    }
    // Doctypes and processing instructions run only to the next '>', and nothing inside them
    // becomes text.
    if (i + 1 < n && (m_html[i + 1] == '!' || m_html[i + 1] == '?')) {
      const size_t end = m_gt.From(i + 1);
      BreakWord();
      return end == std::string_view::npos ? n : end + 1;
    }
    const bool isEndTag = i + 1 < n && m_html[i + 1] == '/';
    size_t j = i + 1 + (isEndTag ? 1 : 0);
    // A '<' not followed by a letter (after an optional '/') is text, so "1 < 2" keeps its '<' and
    // the scan resumes right after it.
    if (j >= n || !IsAsciiAlpha(m_html[j])) {
      Append('<');
      return i + 1;
    }
    std::string name;
    while (j < n && (IsAsciiAlpha(m_html[j]) || IsAsciiDigit(m_html[j]) || m_html[j] == '-' ||
                     m_html[j] == ':')) {
      // Names are cut at 32 bytes, but the scan still runs to the end of the name, so FindTagEnd
      // starts at the attributes.
      if (name.size() < 32) name.push_back(LowerAscii(m_html[j]));
      ++j;
    }
    const size_t end = FindTagEnd(j);
    const size_t next = end == std::string_view::npos ? n : end + 1;

    // Every non-inline tag, start or end, separates words. Every one except title also closes an
    // open title, so "<title>never ends<p>body" puts "body" in the body.
    if (!IsInlineElement(name)) {
      BreakWord();
      if (name != "title") m_bInTitle = false;
    }
    if (name == "title") {
      if (isEndTag) {
        m_bInTitle = false;
      } else if (m_strTitle.empty()) {
        m_bInTitle = true;
      }
      m_bPendingSpace = false;
      return next;
    }
    // Only start tags of these three hide content.
    if (!isEndTag && (name == "script" || name == "style" || name == "template")) {
      return SkipRawText(next, name);
    }
    return next;
  }

  // The '>' that ends a tag whose name ends before `from`; '>' inside a
  // quoted attribute value does not count. npos when the tag never ends.
  size_t FindTagEnd(size_t from) {
    // Each round finds the next '>' and the earliest quote before it. A quote closed within
    // kLongestQuotedValue bytes hides any '>' inside it, so the search resumes after the closing
    // quote. In <a title="x > y">, the '>' after x lies inside the quotes, so the tag ends at the
    // '>' after "y"".
    size_t k = from;
    while (true) {
      const size_t gt = m_gt.From(k);
      if (gt == std::string_view::npos) return gt;
      const size_t dq = m_dq.From(k);
      const size_t sq = m_sq.From(k);
      const size_t quote = std::min(dq, sq);
      if (quote == std::string_view::npos || quote > gt) return gt;
      ForwardFinder& closer = (quote == dq) ? m_dq : m_sq;
      const size_t close = closer.From(quote + 1);
      // An unclosed or overlong quote is ignored and the first '>' wins: <a href="unclosed>text
      // ends at the '>' after "unclosed", which keeps "text".
      if (close == std::string_view::npos || close - quote > kLongestQuotedValue) return gt;
      k = close + 1;
    }
  }

  // Skips the contents of a script or style element up to its end tag.
  size_t SkipRawText(size_t from, const std::string& name) {
    const size_t n = m_html.size();
    size_t k = from;
    while (true) {
      const size_t lt = m_lt.From(k);
      if (lt == std::string_view::npos) return n;
      // Matches '</' and the element name case-insensitively, then skips to the next '>', so
      // "</SCRIPT >" ends a script; any other '<' inside, such as '</p>' in a string, is passed
      // over.
      if (lt + 2 + name.size() <= n && m_html[lt + 1] == '/') {
        bool same = true;
        for (size_t m = 0; m < name.size(); ++m) {
          if (LowerAscii(m_html[lt + 2 + m]) != name[m]) {
            same = false;
            break;
          }
        }
        if (same) {
          const size_t end = m_gt.From(lt + 2 + name.size());
          return end == std::string_view::npos ? n : end + 1;
        }
      }
      k = lt + 1;
    }
  }

  size_t OnEntity(size_t i) {
    const size_t n = m_html.size();
    size_t j = i + 1;
    if (j < n && m_html[j] == '#') {
      ++j;
      const bool hex = j < n && (m_html[j] == 'x' || m_html[j] == 'X');
      if (hex) ++j;
      unsigned long value = 0;
      const size_t digitsStart = j;
      // At most 8 digits are read, so value stays within 32 bits. The ';' is optional, so "&#233x"
      // still decodes and the 'x' stays as text.
      while (j < n && j - digitsStart < 8 &&
             (IsAsciiDigit(m_html[j]) || (hex && ((m_html[j] >= 'a' && m_html[j] <= 'f') ||
                                                  (m_html[j] >= 'A' && m_html[j] <= 'F'))))) {
        const char d = m_html[j];
        const unsigned digit = IsAsciiDigit(d) ? d - '0' : (LowerAscii(d) - 'a' + 10);
        value = value * (hex ? 16 : 10) + digit;
        ++j;
      }
      // "&#" or "&#x" with no digits writes only the '&'; the bytes after it are then read as
      // ordinary text.
      if (j == digitsStart) {
        Append('&');
        return i + 1;
      }
      if (j < n && m_html[j] == ';') ++j;
      // References 128 to 159 are read as Windows-1252 bytes, so &#150; becomes the character that
      // code page places at byte 150.
      if (value >= 0x80 && value < 0xA0) {
        // Pages written on Windows number their quotes in the 1252 code page.
        const std::string mapped =
            Cp1252ToUtf8(std::string(1, static_cast<char>(value)), Cp1252Undefined::kC1Control);
        for (char c : mapped) Append(c);
      } else {
        AppendCodePoint(value == 0 ? 0xFFFD : static_cast<unsigned>(value));
      }
      return j;
    }
    while (j < n && j - i <= 10 && (IsAsciiAlpha(m_html[j]) || IsAsciiDigit(m_html[j]))) ++j;
    if (j < n && m_html[j] == ';' && j > i + 1) {
      const auto& table = NamedEntities();
      const auto found = table.find(m_html.substr(i + 1, j - i - 1));
      if (found != table.end()) {
        AppendCodePoint(found->second);
        return j + 1;
      }
    }
    Append('&');
    return i + 1;
  }

  std::string_view m_html;
  ForwardFinder m_gt, m_lt, m_dq, m_sq;
  std::string m_strTitle;
  std::string m_strBody;
  bool m_bInTitle = false;
  bool m_bPendingSpace = false;
};

// Skips blanks and quotes, then reads up to 40 name bytes, lowercased, up to the first other byte:
// "'KOI8-R'?>" gives "koi8-r".
std::string ReadCharsetName(std::string_view text, size_t from) {
  size_t k = from;
  while (k < text.size() && (IsBlank(text[k]) || text[k] == '"' || text[k] == '\'')) ++k;
  std::string name;
  while (k < text.size() && name.size() < 40 &&
         (IsAsciiAlpha(text[k]) || IsAsciiDigit(text[k]) || text[k] == '-' || text[k] == '_' ||
          text[k] == '.' || text[k] == ':')) {
    name.push_back(LowerAscii(text[k]));
    ++k;
  }
  return name;
}

}  // namespace

HtmlText ExtractHtmlText(std::string_view html) { return CExtractor(html).Run(); }

std::string FindDeclaredCharset(std::string_view html) {
  // Only the first 16 KiB are examined, lowercased once so that "<META", "Charset" and "ENCODING"
  // all match.
  std::string head(html.substr(0, 16 * 1024));
  std::transform(head.begin(), head.end(), head.begin(), LowerAscii);
  // An XML declaration counts only at the very first byte, and its encoding counts only before
  // "?>".
  if (head.compare(0, 5, "<?xml") == 0) {
    const size_t declEnd = head.find("?>");
    const size_t encoding = head.find("encoding", 0);
    if (encoding != std::string::npos && encoding < declEnd) {
      const size_t equals = head.find('=', encoding);
      if (equals != std::string::npos && equals < declEnd) return ReadCharsetName(head, equals + 1);
    }
  }
  size_t meta = 0;
  while ((meta = head.find("<meta", meta)) != std::string::npos) {
    const size_t end = head.find('>', meta);
    const std::string_view tag = std::string_view(head).substr(
        meta, end == std::string::npos ? std::string::npos : end - meta);
    // "charset" anywhere inside the meta tag counts, which covers both <meta charset=X> and
    // content="text/html; charset=X". A match that yields an empty name moves the search on to the
    // next "<meta".
    const size_t charset = tag.find("charset");
    if (charset != std::string_view::npos) {
      size_t k = charset + 7;
      while (k < tag.size() && IsBlank(tag[k])) ++k;
      if (k < tag.size() && tag[k] == '=') {
        std::string name = ReadCharsetName(tag, k + 1);
        if (!name.empty()) return name;
      }
    }
    meta += 5;
  }
  return {};
}

bool BeginsWithMarkup(std::string_view bytes) {
  size_t i = 0;
  // Skips a UTF-8 byte-order mark and leading blanks. The '<' must then be followed by a letter,
  // '!', '?' or '/', so "< 3 is small" is plain text.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  while (i < bytes.size() && IsBlank(bytes[i])) ++i;
  if (i + 1 >= bytes.size() || bytes[i] != '<') return false;
  const char next = bytes[i + 1];
  return IsAsciiAlpha(next) || next == '!' || next == '?' || next == '/';
}

}  // namespace quillory::engine
