// The engine program, installed where the design expects its Java runtime
// (Quillory/res/j2/bin/java). See engine_command.h for its command line.

#include <iostream>
#include <string>
#include <vector>

#include "engine/engine_command.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const int status = quillory::engine::RunEngineCommand(arguments, std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  return status;
}
