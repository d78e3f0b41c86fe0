#include "indexing/text_types.h"

#include <fstream>
#include <iterator>

namespace quillory {

namespace {

bool EndsWithText(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

}  // namespace

std::vector<std::string> ParseTextTypes(std::string_view text) {
  const size_t zero = text.find('\0');
  if (zero != std::string_view::npos) text = text.substr(0, zero);

  // Built in file order and reversed at the end: the same list as putting
  // every entry at the head, without quadratic inserts.
  std::vector<std::string> entries;
  std::string accumulator;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      entries.push_back(std::move(accumulator));
      accumulator.clear();
      ++i;  // the line feed after the CR, unread whatever it is
      continue;
    }
    accumulator.push_back(text[i]);
  }
  if (accumulator.size() > 1) entries.push_back(std::move(accumulator));
  return std::vector<std::string>(entries.rbegin(), entries.rend());
}

std::vector<std::string> LoadTextTypes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return {};
  return ParseTextTypes(text);
}

bool IsPlainTextName(std::string_view lowerCasedPath, const std::vector<std::string>& textTypes) {
  for (const std::string& ending : textTypes) {
    if (EndsWithText(lowerCasedPath, ending)) return true;
  }
  return EndsWithText(lowerCasedPath, ".htm") || EndsWithText(lowerCasedPath, ".txt") ||
         EndsWithText(lowerCasedPath, ".html");
}

}  // namespace quillory
