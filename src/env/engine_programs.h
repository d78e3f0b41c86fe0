#pragma once
// The common head of the indexer's and the searcher's command lines: the
// engine program, the class-path option and the class path, each path in
// double quotes, ending with a blank and the class name and a blank.
//   "IR/Quillory/res/j2/bin/java" -cp "IR/...demos.jar";"IR/...lucene.jar";"IR/Quillory/res" CLASS␠

#include <string>
#include <string_view>

namespace quillory {

inline constexpr std::string_view kEngineProgram = "Quillory/res/j2/bin/java";
inline constexpr std::string_view kIndexerClass = "IndexHTMLZarn";
inline constexpr std::string_view kSearcherClass = "SearchFilesZarn";

// classPathOption is "-cp" (searcher) or "-classpath" (indexer).
std::string BuildEngineCommandHead(const std::string& installRoot, std::string_view classPathOption,
                                   std::string_view className);

}  // namespace quillory
