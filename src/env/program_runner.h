#pragma once
// The two ways an outside program is started. A command line is one text,
// split with the Windows rules (platform/command_line.h); its first token
// names the program. Every start: own process group, the program's
// environment passed explicitly, no inherited descriptors, the working folder
// of that start (the program never changes its own current folder).
//
// "rundll32.exe url.dll,FileProtocolHandler X" opens X with xdg-open (X is
// one argument, taken as it stands). Neither function reports whether the
// program started or how it ended: callers judge by what it leaves on disk.

#include <cstdint>
#include <string>

#include "platform/env.h"

namespace quillory {

inline constexpr std::string_view kOpenDocumentCommand = "rundll32.exe url.dll,FileProtocolHandler ";

struct ProcessInformation {
  ProcessId process;  // invalid when the start failed
};

// Starts the command line and returns at once (true in every case). On
// Windows 9x "CMD.EXE /C START /B" becomes "COMMAND.COM /C START" first.
// show false: standard input, output and error on /dev/null.
bool LaunchProgram(Env& env, std::string commandLine, ProcessInformation* info, bool show);

// Starts the command line hidden in workingFolder and waits for it at most
// timeoutMs. After a time-out the program goes on running.
void RunAndWait(Env& env, const std::string& commandLine, const std::string& workingFolder,
                int64_t timeoutMs);

// The argument vector a command line becomes (after the opener rewrite).
std::vector<std::string> CommandLineToArguments(std::string_view commandLine);

}  // namespace quillory
