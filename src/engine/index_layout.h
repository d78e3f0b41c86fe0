#pragma once
// How a document is laid out in the Xapian index; the indexer writes it, the
// searcher reads it, so both take the names from here.
//
//   unique term  "Q" + key(original path)    one document per original path
//   folder term  "XP" + key(parent folder)   finds the children of a folder
//   kind term    "K" + kind                  "text", "html", "word", ...
//   title terms  "S" + word                  (and unprefixed, with the body)
//   values       path, title, size, modification time (ns), kind
//   data         the first part of the text, for snippets
//
// key(x) is x itself when short enough for a Xapian term, otherwise a prefix
// of x with two independent 64-bit hashes of all of x.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillory::engine {

inline constexpr std::string_view kUniquePrefix = "Q";
inline constexpr std::string_view kFolderPrefix = "XP";
inline constexpr std::string_view kKindPrefix = "K";
inline constexpr std::string_view kTitlePrefix = "S";

enum ValueSlot : unsigned {
  kSlotPath = 0,
  kSlotTitle = 1,
  kSlotSize = 2,
  kSlotModifiedNs = 3,
  kSlotKind = 4,
};

// The marker the program tests for: written after every successful commit.
inline constexpr std::string_view kSegmentsFile = "segments";

// Bytes of document text stored for snippets. Chosen with bench/engine: see
// the README there for the index sizes measured.
inline constexpr size_t kDefaultSnippetSourceBytes = 4096;

std::string TermKey(std::string_view prefix, std::string_view value);

}  // namespace quillory::engine
