#pragma once
// Whole-file replacement for the files the engine hands to others: the index
// marker and the results fragment. Readers see the old file (or none) or the
// new one whole, never a half-written one.

#include <string>
#include <string_view>

namespace quillory::engine {

// Writes contents to a temporary file of its own beside path, then renames it
// over path. False on any failure, with the temporary file removed. Not
// synced to disk: the marker follows a Xapian commit that already synced the
// index, and a results file lives for one search. Safe from several threads
// and processes at once (each writer has its own temporary name).
bool ReplaceFileAtomically(const std::string& path, std::string_view contents);

}  // namespace quillory::engine
