#pragma once
// The engine program's command line, in the shape the program starts it:
//   java -cp|-classpath CLASSPATH IndexHTMLZarn [-create] -index INDEX FOLDER TEMP
//   java -cp|-classpath CLASSPATH SearchFilesZarn QUERY RESULTS
// The class path is accepted and ignored. The indexer reads textfiletypes.txt
// from its working folder; the searcher searches the folder "index" below its
// working folder. Returns the process exit status (0: done).

#include <ostream>
#include <string>
#include <vector>

namespace quillory::engine {

// arguments excludes the program name.
int RunEngineCommand(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err);

}  // namespace quillory::engine
