/*
 * Builds a converter's argument list and runs it through Env::RunCapture, turning each kind of
 * failure into a readable description for the server error. The arguments are ordered as program,
 * switches, document path, then trailing arguments.
 */
#include "servers/helper_programs.h"

namespace quillory {

namespace {

std::string FormatDuration(int64_t ms) {
  // Whole seconds print as seconds and anything else as milliseconds: 30000 gives "30 s" and 1500
  // gives "1500 ms".
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

}  // namespace

std::string DocumentPathArgument(const std::string& path) {
  // "-x.doc" becomes "./-x.doc"; absolute paths and an empty path are returned unchanged.
  if (!path.empty() && path.front() == '-') return "./" + path;
  return path;
}

Result<std::string> RunHelperProgram(Env& env, const StandInServerOptions& options,
                                     const std::string& name, std::vector<std::string> switches,
                                     const std::string& documentPath,
                                     std::vector<std::string> trailing) {
  LaunchRequest request;
  auto replaced = options.programs.find(name);
  // options.programs can map the name to another program, but the messages still use the plain
  // name.
  request.arguments.push_back(replaced != options.programs.end() ? replaced->second : name);
  for (std::string& s : switches) request.arguments.push_back(std::move(s));
  request.arguments.push_back(DocumentPathArgument(documentPath));
  for (std::string& s : trailing) request.arguments.push_back(std::move(s));
  request.hidden = true;
  Result<CaptureResult> run =
      env.RunCapture(request, options.helperTimeoutMs, options.helperOutputCap);
  // Checks run in order: launch failure, time-out, truncated output, then exit status. A program
  // stopped for time or output is therefore reported as such whatever its exit status.
  if (!run.ok()) {
    return Result<std::string>::Error("cannot run the helper program " + name + " (" +
                                      run.status().message() + "); is it installed?");
  }
  if (run->timedOut) {
    return Result<std::string>::Error("the helper program " + name + " did not finish within " +
                                      FormatDuration(options.helperTimeoutMs) + " and was stopped");
  }
  if (run->truncated) {
    return Result<std::string>::Error("the helper program " + name + " printed more than " +
                                      std::to_string(options.helperOutputCap) +
                                      " bytes and was stopped");
  }
  if (run->exitCode != 0) {
    return Result<std::string>::Error("the helper program " + name +
                                      " could not read the document (exit status " +
                                      std::to_string(run->exitCode) + ")");
  }
  return std::move(run->output);
}

}  // namespace quillory
