/*
 * Builds the fixed start of the engine command line (program, class-path option, quoted class path
 * and class name), shared by the indexer and the searcher, with a trailing blank so callers append
 * arguments directly.
 */
#include "env/engine_programs.h"

#include "platform/command_line.h"

namespace quillory {

std::string BuildEngineCommandHead(const std::string& installRoot, std::string_view classPathOption,
                                   std::string_view className) {
  std::string line;
  line += QuoteArgument(installRoot + std::string(kEngineProgram));
  line += " ";
  line += classPathOption;
  line += " ";
  line += QuoteArgument(installRoot + "Quillory/res/indexer/lucene-demos-1.3-rc1.jar");
  // The entries are joined by ';' with no blank between them, so splitting by the Windows rules
  // yields one class-path argument.
  line += ";";
  line += QuoteArgument(installRoot + "Quillory/res/indexer/lucene-1.3-rc1.jar");
  line += ";";
  line += QuoteArgument(installRoot + "Quillory/res");
  line += " ";
  line += className;
  line += " ";
  return line;
}

}  // namespace quillory
