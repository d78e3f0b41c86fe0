/*
 * Turns a command line into an argument vector and starts it through Env, either returning at once
 * or waiting with a time-out; only an exact opener prefix is sent to xdg-open, and every other
 * line is split by SplitCommandLine.
 */
#include "env/program_runner.h"

#include "platform/command_line.h"

namespace quillory {

std::vector<std::string> CommandLineToArguments(std::string_view commandLine) {
  // The system's document opener takes the rest of the line, unquoted, as
  // the one thing to open.
  if (commandLine.substr(0, kOpenDocumentCommand.size()) == kOpenDocumentCommand)
    return {"xdg-open", std::string(commandLine.substr(kOpenDocumentCommand.size()))};
  return SplitCommandLine(commandLine);
}

bool LaunchProgram(Env& env, std::string commandLine, ProcessInformation* info, bool show) {
  if (env.IsWindows9x())
    commandLine = ReplaceAll(commandLine, "CMD.EXE /C START /B", "COMMAND.COM /C START");
  // Cleared first so that a failed start leaves an invalid process, even when the caller passed an
  // older one.
  if (info) *info = ProcessInformation{};
  LaunchRequest request;
  request.arguments = CommandLineToArguments(commandLine);
  request.hidden = !show;
  Result<ProcessId> started = env.Launch(request);
  if (started.ok() && info) info->process = *started;
  // Whether Launch succeeded is not reported.
  return true;
}

void RunAndWait(Env& env, const std::string& commandLine, const std::string& workingFolder,
                int64_t timeoutMs) {
  LaunchRequest request;
  request.arguments = CommandLineToArguments(commandLine);
  request.workingFolder = workingFolder;
  request.hidden = true;
  Result<ProcessId> started = env.Launch(request);
  // When the start failed there is nothing to wait for, and no wait is made.
  if (started.ok()) env.WaitForProcess(*started, timeoutMs);
}

}  // namespace quillory
