#pragma once
// The searcher behind "SearchFilesZarn": runs one query over a Xapian index
// made by the indexer and returns the hits ranked by relevance, the best ones
// with a highlighted snippet. Query syntax (Xapian's query parser): words are
// joined by AND unless AND, OR or NOT say otherwise; "double quotes" make a
// phrase of adjacent words; a leading '-' excludes a word, a trailing '*'
// matches every word that begins so; words are stemmed (English).
//
// Stateless; one call opens the index read-only, so any number of searches
// may run at once, also while an indexer writes. Fails (Status, with a
// message meant for the user) for a missing or damaged index and for a query
// that asks for nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace quillory::engine {

struct SearchHit {
  std::string path;   // the original document, as indexed (bytes)
  std::string title;  // UTF-8, may be empty
  std::string kind;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  std::string snippetHtml;  // already HTML: escaped text with <mark> highlights; top hits only
};

struct SearchOutcome {
  std::string query;
  uint64_t matchCount = 0;  // exact up to maxHits, estimated beyond
  bool countIsEstimate = false;
  std::string suggestion;       // a corrected query, or empty
  std::vector<SearchHit> hits;  // best first; the first `detailedCount` carry snippets
  size_t detailedCount = 0;
};

struct SearchOptions {
  size_t detailedHits = 100;
  size_t maxHits = 10000;
};

Result<SearchOutcome> RunSearch(const std::string& indexFolder, const std::string& query,
                                const SearchOptions& options = {});

}  // namespace quillory::engine
