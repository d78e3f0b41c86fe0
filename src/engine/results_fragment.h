#pragma once
// The HTML fragment the searcher leaves in the results file; the program puts
// it between its page templates unchanged. Every text that comes from a
// document or a path is escaped; links are file:// URLs of the original
// documents. Pure functions; safe from any thread.

#include <string>
#include <string_view>

#include "engine/searcher.h"

namespace quillory::engine {

std::string FormatResultsFragment(const SearchOutcome& outcome);
std::string FormatErrorFragment(std::string_view message, std::string_view query);

// Text for HTML content and attribute values: & < > " ' escaped; bytes that
// are not UTF-8 shown as U+FFFD.
std::string EscapeHtml(std::string_view text);

// "file://" + the path, percent-encoding every byte outside the characters a
// URL path may carry as they are (letters, digits, - . _ ~ / and a few
// sub-delimiters). Unreserved characters stay readable so that a
// PathToReplace prefix made of them still matches the link.
std::string FileUrl(std::string_view path);

}  // namespace quillory::engine
