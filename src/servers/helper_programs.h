#pragma once
// Runs the outside converter programs the servers rely on (antiword, catdoc,
// xls2csv, wpd2text, pdftotext) through Env::RunCapture: never through a
// shell, with the document path as one argument that the program cannot take
// for an option, a time-out and a cap on what it prints.

#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/status.h"
#include "servers/stand_in_servers.h"

namespace quillory {

// A path a program reads as a file name: a relative path beginning with '-'
// gets "./" in front.
std::string DocumentPathArgument(const std::string& path);

// Runs `name` (or its replacement in options.programs) with the switches,
// then the document path, and returns its standard output. Fails with a
// description when the program is missing, exits non-zero, runs past the
// time-out or prints past the cap.
Result<std::string> RunHelperProgram(Env& env, const StandInServerOptions& options,
                                     const std::string& name, std::vector<std::string> switches,
                                     const std::string& documentPath,
                                     std::vector<std::string> trailing = {});

}  // namespace quillory
