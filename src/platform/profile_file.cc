/*
 * Reads and rewrites single keys of INI-style profile files. Each call loads the whole file and
 * splits it into lines that keep their own endings. The small parsers here then sort each line
 * into a section header, a key line or other text, comparing names with ASCII-only case folding
 * after trimming blanks. A read returns the first matching key after a matching header. A write
 * copies every line through, changes or inserts one line, and replaces the file atomically.
 */
#include "platform/profile_file.h"

#include <vector>

#include "platform/file_system.h"

namespace quillory {

namespace {

// Only space and tab count as blanks; SplitLines removes the CR, not this function.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Folds only ASCII A-Z, so other bytes, UTF-8 included, must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// One line of the file without its line end, and the end it had.
struct Line {
  std::string_view text;
  std::string_view ending;
};

// A CR is stripped only directly before LF, so CR LF and LF both work. The last line may have no
// ending, and a final LF adds no empty line.
std::vector<Line> SplitLines(std::string_view data) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < data.size()) {
    size_t lf = data.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.push_back({data.substr(start), {}});
      break;
    }
    size_t end = lf;
    if (end > start && data[end - 1] == '\r') --end;
    lines.push_back({data.substr(start, end - start), data.substr(end, lf + 1 - end)});
    start = lf + 1;
  }
  return lines;
}

// "[name]" -> name; nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  std::string_view t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  // Text after ']' is ignored, so "[a]b" names section a.
  size_t close = t.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(t.substr(1, close - 1));
}

// "key = value" -> key; nullopt when the line has no '='.
std::optional<std::string_view> KeyName(std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(0, eq));
}

std::string_view ValueOf(std::string_view line) {
  // Only called after KeyName found an '=', so find never gives npos here. The first '=' splits
  // key from value, so any later '=' stays in the value.
  std::string_view value = Trim(line.substr(line.find('=') + 1));
  // Quotes go only when both ends carry the same quote character, so "\"open" keeps its quote.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

std::string ReadProfileString(const std::string& file, std::string_view section,
                              std::string_view key, std::string_view defaultValue,
                              size_t bufferSize) {
  // Cuts to bufferSize - 1 bytes: 5 turns "  spaced  " into "  sp". A bufferSize of 0 needs its
  // own case because bufferSize - 1 would wrap around.
  auto cut = [bufferSize](std::string_view text) {
    if (bufferSize == 0) return std::string();
    return std::string(text.substr(0, std::min(text.size(), bufferSize - 1)));
  };
  std::optional<std::string> data = ReadWholeFile(file);
  if (!data) return cut(defaultValue);
  bool inSection = false;
  for (const Line& line : SplitLines(*data)) {
    // Every header updates inSection, so a later section with the same name is searched too.
    if (auto name = SectionName(line.text)) {
      inSection = EqualsIgnoringCase(*name, Trim(section));
      continue;
    }
    if (!inSection) continue;
    auto name = KeyName(line.text);
    if (name && EqualsIgnoringCase(*name, Trim(key))) return cut(ValueOf(line.text));
  }
  return cut(defaultValue);
}

bool WriteProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value) {
  std::string data = ReadWholeFile(file).value_or(std::string());
  std::vector<Line> lines = SplitLines(data);
  const std::string newLine = std::string(Trim(key)) + "=" + std::string(value);

  std::string out;
  out.reserve(data.size() + newLine.size() + section.size() + 8);
  // A line that had no ending, such as the file's last, gets CR LF so that appended text starts on
  // a new line.
  auto emit = [&out](std::string_view text, std::string_view ending) {
    out.append(text);
    out.append(ending.empty() ? std::string_view("\r\n") : ending);
  };

  bool inSection = false;
  bool done = false;
  // Index just past the last non-blank line of the wanted section, in `out`.
  size_t insertAt = std::string::npos;
  for (const Line& line : lines) {
    if (auto name = SectionName(line.text)) {
      // Once the key is written no later section matches, so a duplicate section keeps its own
      // copy of the key.
      inSection = !done && EqualsIgnoringCase(*name, Trim(section));
      emit(line.text, line.ending);
      if (inSection) insertAt = out.size();
      continue;
    }
    if (inSection && !done) {
      auto name = KeyName(line.text);
      if (name && EqualsIgnoringCase(*name, Trim(key))) {
        emit(newLine, line.ending);
        done = true;
        continue;
      }
    }
    emit(line.text, line.ending);
    // Blank lines do not move insertAt, so a new key lands before the blank lines that separate
    // this section from the next.
    if (inSection && !done && !Trim(line.text).empty()) insertAt = out.size();
  }
  if (!done) {
    if (insertAt != std::string::npos) {
      out.insert(insertAt, newLine + "\r\n");
    } else {
      // No header matched: a new section with the trimmed name is appended after the last line,
      // which emit has already ended.
      out.append("[" + std::string(Trim(section)) + "]\r\n" + newLine + "\r\n");
    }
  }
  return WriteFileAtomically(file, out);
}

}  // namespace quillory
