/*
 * Builds what a search needs before it runs: the local index test through its segments marker, the
 * root the searcher works under (chosen from the index box's selection) and the searcher's quoted
 * command line.
 */
#include "search/search_run.h"

#include "env/engine_programs.h"
#include "env/folders.h"
#include "platform/command_line.h"
#include "platform/file_system.h"
#include "search/index_list.h"
#include "search/results_page.h"

namespace quillory {

std::string GetLocalIndexMarkerPath(const std::string& dataRoot) {
  return dataRoot + "Quillory/res/index/segments";
}

bool HasLocalIndex(const std::string& dataRoot) {
  return FileExists(GetLocalIndexMarkerPath(dataRoot));
}

std::string ChooseSearchRoot(const std::string& dataRoot, const std::string& chosenName,
                             const std::vector<std::string>& names,
                             const std::vector<std::string>& folders) {
  // Both sides are lower-cased, so a selection matches entries that differ only in case, and the
  // first such entry wins.
  const std::string chosen = ToLower(chosenName);
  if (chosen.empty() || IsLocalIndexName(chosen)) return dataRoot;
  // Stops at the shorter of the two lists, so a name that has no folder is never matched.
  for (size_t i = 0; i < names.size() && i < folders.size(); ++i) {
    if (ToLower(names[i]) == chosen) return folders[i];
  }
  // Only the list's own names can be chosen; anything else (nothing
  // selected) searches the local index rather than a folder of no one's
  // choosing.
  return dataRoot;
}

std::string GetSearchWorkingFolder(const std::string& root) { return root + "Quillory/res"; }

std::string BuildSearchCommand(const std::string& installRoot, const std::string& query,
                               const std::string& resultsPath) {
  return BuildEngineCommandHead(installRoot, "-cp", kSearcherClass) + QuoteArgument(query) + " " +
         QuoteArgument(resultsPath);
}

std::string BuildSearchCommand(Env& env, const std::string& query) {
  // GetResultsPath creates the results folder, so building this command creates it too.
  return BuildSearchCommand(GetInstallRoot(env), query, GetResultsPath(env));
}

}  // namespace quillory
