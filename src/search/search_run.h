#pragma once
// The first half of a search: the local index test, the choice of the index
// (and so of the searcher's working folder) and the searcher's command line.
// The run itself (start, wait, page) is CPropertyPageSearch::RunSearch.
// Pure functions apart from what their comments say; safe from any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace quillory {

// The searcher is waited for at most this long; it is left running after.
inline constexpr int64_t kSearcherTimeoutMs = 300000;

inline constexpr std::string_view kBuildIndexFirstMessage =
    "In order to search your documents you must first build an index.";

// DataRoot + "Quillory/res/index/segments": present once a local index has
// been built.
std::string GetLocalIndexMarkerPath(const std::string& dataRoot);
// Whether the marker exists (any failure of the test counts as missing).
bool HasLocalIndex(const std::string& dataRoot);

// The root whose "Quillory/res" the searcher runs in. chosenName is the
// index box's selection, or empty when the box is hidden; names compare
// lower-cased. An empty name or "local" gives dataRoot; otherwise the first
// entry whose name equals chosenName gives its root folder. A name that no
// entry carries gives dataRoot too.
std::string ChooseSearchRoot(const std::string& dataRoot, const std::string& chosenName,
                             const std::vector<std::string>& names,
                             const std::vector<std::string>& folders);

// root + "Quillory/res".
std::string GetSearchWorkingFolder(const std::string& root);

// The searcher's command line: the engine head (program, "-cp", class path,
// "SearchFilesZarn"), the query and the results path, each quoted so that
// it reaches the searcher as exactly one argument whatever it holds.
std::string BuildSearchCommand(const std::string& installRoot, const std::string& query,
                               const std::string& resultsPath);
// The same with InstallRoot and the results path of this user (which creates
// the results folder).
std::string BuildSearchCommand(Env& env, const std::string& query);

}  // namespace quillory
