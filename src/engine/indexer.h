#pragma once
// The indexer behind "IndexHTMLZarn": adds one folder's documents to the
// Xapian index. It indexes the plain-text documents lying directly in the
// folder and every converted file of the temporary folder whose name ends in
// ".html" (as the document it came from), skips plain-text documents the
// index already holds unchanged, drops documents of the folder that are gone
// from disk, commits once and then writes the "segments" marker.
//
// One run per process is the intended use, but nothing is global: several
// runs may share a process as long as they use different indexes. A second
// writer on the same index waits for the first (up to lockWaitMs). Documents
// that cannot be read are skipped with a line on the log; the run fails
// (Status) only when the index itself cannot be opened or committed.

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace quillory::engine {

struct IndexerOptions {
  std::string indexFolder;
  std::string documentFolder;
  std::string tempFolder;
  bool createNew = false;              // "-create": start a new index
  std::vector<std::string> textTypes;  // LoadTextTypes order
  size_t maxTextBytes = 20u << 20;
  size_t snippetSourceBytes = 0;  // 0: the default of index_layout.h
  int64_t lockWaitMs = 15 * 60 * 1000;
  // Threads that read documents and build their terms: 0 picks one per core
  // (at most 4); 1 builds everything on the calling thread. Small folders are
  // built on the calling thread whatever the number. The index is the same
  // for any number: documents are added in the order of the folder.
  size_t workerThreads = 0;
};

struct IndexerReport {
  size_t indexed = 0;    // added or replaced
  size_t unchanged = 0;  // plain-text documents skipped as already indexed
  size_t removed = 0;    // gone from disk
  size_t skipped = 0;    // could not be read, or not text
};

Result<IndexerReport> RunIndexer(const IndexerOptions& options, std::ostream& log);

// The original document's file name for a file of the temporary folder, or
// empty when that file is not indexed (only names ending in ".html" are).
// "slides.ppt.rtf.html" gives "slides.ppt" (a presentation goes through RTF);
// "report.doc.html" gives "report.doc".
std::string OriginalNameForTempFile(std::string_view tempName);

}  // namespace quillory::engine
