#pragma once
// The results page: the searcher writes an HTML fragment with its hits into
// results.html in the user's documents folder; PublishResults wraps it
// between the installed templates (templatebegin.html, templateend.html),
// optionally turns local paths into web addresses (ql.ini "PathToReplace" /
// "ReplacementURL"), stores the finished page there again, moves it to an
// output file when one is given and opens it when asked.
//
// Bytes pass through unchanged: no character set is converted and the
// fragment is not parsed. Nothing here shows a message; a missing template
// or fragment leaves that part of the page empty. Runs on its caller's
// thread; two processes share one results path per user, which start-up's
// named lock serialises for command-line searches.

#include <array>
#include <string>
#include <string_view>

#include "platform/env.h"
#include "platform/status.h"

namespace quillory {

// The page's images, copied from InstallRoot + "Quillory/res/" to
// DataRoot + "Quillory/res/" in this order.
inline constexpr std::array<std::string_view, 10> kResultImages = {
    "answer_quillory.gif", "corner_ll.gif", "corner_lr.gif",  "corner_ul.gif", "corner_ur.gif",
    "rule_bottom.gif",     "rule_left.gif", "rule_right.gif", "rule_top.gif",  "quillory_logo.gif"};

inline constexpr std::string_view kTemplateBegin = "Quillory/res/templatebegin.html";
inline constexpr std::string_view kTemplateEnd = "Quillory/res/templateend.html";

// A template or fragment larger than this is not read (it gives the empty
// text): a page part of that size is damage, not a results page.
inline constexpr uint64_t kMaxPagePartBytes = 64ull << 20;

// Documents folder + "/Quillory/results.html". Creates the folder documents
// folder + "/Quillory" (with its parents) first; a failure is ignored.
std::string GetResultsPath(Env& env);

// Copies the ten images, each overwriting its target; a failed copy is
// skipped. A source and target that are the same file are left alone.
void CopyResultImages(Env& env);

// The bytes of a regular file up to its first zero byte (all of them when it
// has none); the empty text when the file cannot be read, is not a regular
// file or is larger than kMaxPagePartBytes.
std::string ReadTextFile(const std::string& path);
// As ReadTextFile, but zero bytes are dropped and the rest kept in order.
std::string ReadTextFileSkipNul(const std::string& path);

// Replaces every pathToReplace by replacementUrl, then removes every
// "file:///", both over the whole page; the page is unchanged unless both
// settings are non-empty.
std::string RewriteLocalPaths(std::string_view page, std::string_view pathToReplace,
                              std::string_view replacementUrl);

// Composes the page from the templates and the searcher's output at the
// results path, writes it there, moves it to outputFile when that is not
// empty (never replacing an existing file) and opens it through the
// desktop's opener when openPage is set.
//
// The error Status says why the page did not arrive where it was meant to
// (results path not writable, output file already present or not movable);
// the page is then left where it is. Callers that have no one to tell ignore
// it.
Status PublishResults(Env& env, const std::string& outputFile, bool openPage);

}  // namespace quillory
