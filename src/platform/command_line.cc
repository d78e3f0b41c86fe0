/*
 * Splits a command line with the Windows argument rules and builds quoted text that those rules
 * read back unchanged. It also holds small byte-wise string helpers: replacing, ASCII case
 * changes, an ending test and a saturating integer parse. SplitCommandLine and QuoteArgument must
 * stay in step, since a change to how either treats backslashes or quotes breaks the round trip.
 */
#include "platform/command_line.h"

#include <climits>

namespace quillory {

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  size_t i = 0;
  const size_t n = line.size();
  // Each round skips separators, then reads one argument; a line of only blanks gives an empty
  // list, while a lone pair of quotes gives one empty argument.
  while (true) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) break;
    std::string argument;
    bool inQuotes = false;
    while (i < n) {
      char c = line[i];
      if (!inQuotes && (c == ' ' || c == '\t')) break;
      if (c == '\\') {
        size_t run = 0;
        while (i < n && line[i] == '\\') {
          ++run;
          ++i;
        }
        // For example, three backslashes and a quote give one backslash and a literal quote, while
        // four give two backslashes and leave the quote to toggle.
        if (i < n && line[i] == '"') {
          argument.append(run / 2, '\\');
          if (run % 2 == 1) {
            argument.push_back('"');
            ++i;
          }
          // An even run leaves the quote to the next round, where it toggles.
        } else {
          argument.append(run, '\\');
        }
        continue;
      }
      if (c == '"') {
        inQuotes = !inQuotes;
        ++i;
        continue;
      }
      argument.push_back(c);
      ++i;
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::string QuoteArgument(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.push_back('"');
  size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // The doubled backslashes stay literal and the extra one escapes the quote, so a\"b becomes
      // "a\\\"b", which the split reads back as a\"b.
      quoted.append(2 * backslashes + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  // Backslashes before the closing quote must not escape it.
  quoted.append(2 * backslashes, '\\');
  quoted.push_back('"');
  return quoted;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  size_t start = 0;
  while (true) {
    size_t found = text.find(from, start);
    if (found == std::string_view::npos) break;
    result.append(text.substr(start, found - start));
    result.append(to);
    // Resuming after the whole match skips overlaps: replacing "aa" in "aaa" changes only the
    // first two characters.
    start = found + from.size();
  }
  result.append(text.substr(start));
  return result;
}

std::string ToLower(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

std::string ToUpper(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

bool EndsWith(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

long long ParseLeadingInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                             text[i] == '\r' || text[i] == '\v' || text[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    int digit = text[i] - '0';
    // Once the next digit would pass LLONG_MAX, the value stays at LLONG_MAX for every remaining
    // digit, so a negative overflow gives -LLONG_MAX rather than LLONG_MIN.
    if (value > (LLONG_MAX - digit) / 10) {
      value = LLONG_MAX;
      continue;
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // namespace quillory
