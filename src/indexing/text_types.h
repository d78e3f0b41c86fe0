#pragma once
// The plain-text name endings: the list read from textfiletypes.txt and the
// test that decides whether a file is a plain-text document. Shared by the
// indexing pass (which decides whether a folder holds plain text) and the
// engine's indexer (which indexes those documents), so both agree on every
// name. Pure functions; safe from any thread; nothing here reports errors.

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// Reads textfiletypes.txt: one ending per line, each line ended by CR LF.
// The text ends at its first zero byte; every CR ends an entry (even an empty
// one) and the byte after it is skipped; a final line without CR is kept only
// when it is longer than one character. Entries come out in reverse file
// order (each is put at the head). A file that cannot be read gives an
// empty list.
std::vector<std::string> LoadTextTypes(const std::string& path);

// The same rules over text already in memory.
std::vector<std::string> ParseTextTypes(std::string_view text);

// True when the lower-cased path ends with ".htm", ".txt", ".html" or with an
// entry of textTypes. Entries are compared exactly as they stand (an entry
// with capitals never matches; an empty entry matches every path).
bool IsPlainTextName(std::string_view lowerCasedPath, const std::vector<std::string>& textTypes);

}  // namespace quillory
