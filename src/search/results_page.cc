#include "search/results_page.h"

#include <filesystem>

#include "env/folders.h"
#include "env/program_runner.h"
#include "env/settings.h"
#include "platform/command_line.h"
#include "platform/file_system.h"

namespace quillory {

namespace {

// The whole file, or nothing: templates and the searcher's output are read
// only when they are regular files of a sane size (a FIFO would block the
// read, a device would never end).
std::string ReadPagePart(const std::string& path) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::is_regular_file(status)) return {};
  std::optional<std::string> data = ReadWholeFile(path, kMaxPagePartBytes + 1);
  if (!data || data->size() > kMaxPagePartBytes) return {};
  return std::move(*data);
}

bool IsSameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

// A rename does not cross file systems; a copy that never replaces an
// existing file, then the removal of the source, does the rest of a move.
bool MovePage(const std::string& from, const std::string& to) {
  if (MoveFileNoReplace(from, to)) return true;
  if (FileExists(to)) return false;
  if (CopyFile(from, to, /*overwrite=*/false)) {
    DeleteFile(from);
    return true;
  }
  // A copy that created the target and then failed leaves a partial page.
  if (FileExists(to) && !IsSameFile(from, to)) DeleteFile(to);
  return false;
}

}  // namespace

std::string GetResultsPath(Env& env) {
  std::string folder = GetDocumentsFolder(env) + "/Quillory";
  // A Linux home often has no Documents folder yet: make it too.
  CreateFolders(folder);
  return folder + "/results.html";
}

void CopyResultImages(Env& env) {
  std::string installRoot = GetInstallRoot(env);
  std::string dataRoot = GetDataRoot(env, installRoot);
  for (std::string_view image : kResultImages) {
    std::string from = installRoot + "Quillory/res/" + std::string(image);
    std::string to = dataRoot + "Quillory/res/" + std::string(image);
    // Copying a file onto itself would empty it (the target is truncated
    // before it is read); when DataRoot is InstallRoot there is nothing to do.
    if (IsSameFile(from, to)) continue;
    CopyFile(from, to, /*overwrite=*/true);
  }
}

std::string ReadTextFile(const std::string& path) {
  std::string data = ReadPagePart(path);
  size_t zero = data.find('\0');
  if (zero != std::string::npos) data.resize(zero);
  return data;
}

std::string ReadTextFileSkipNul(const std::string& path) {
  std::string data = ReadPagePart(path);
  std::erase(data, '\0');
  return data;
}

std::string RewriteLocalPaths(std::string_view page, std::string_view pathToReplace,
                              std::string_view replacementUrl) {
  if (pathToReplace.empty() || replacementUrl.empty()) return std::string(page);
  return ReplaceAll(ReplaceAll(page, pathToReplace, replacementUrl), "file:///", "");
}

Status PublishResults(Env& env, const std::string& outputFile, bool openPage) {
  const std::string resultsPath = GetResultsPath(env);
  const std::string installRoot = GetInstallRoot(env);

  std::string page = ReadTextFile(installRoot + std::string(kTemplateBegin));
  page += ReadTextFileSkipNul(resultsPath);
  page += ReadTextFile(installRoot + std::string(kTemplateEnd));

  const std::string settingsFile = GetProgramSettingsPath(GetDataRoot(env, installRoot));
  page = RewriteLocalPaths(page, ReadSetting(settingsFile, settings::kPathToReplace),
                           ReadSetting(settingsFile, settings::kReplacementUrl));

  // Written beside the results path under a fresh name that no one else can
  // have open, then renamed over it: a searcher still running after its
  // time-out writes into the old file, never into the finished page, and a
  // failed write leaves the previous page untouched.
  if (!WriteFileAtomically(resultsPath, page))
    return Status::Error("The results page could not be written to " + resultsPath + ".");

  if (!outputFile.empty() && !MovePage(resultsPath, outputFile)) {
    if (FileExists(outputFile))
      return Status::Error("The output file " + outputFile +
                           " already exists; the results page was left at " + resultsPath + ".");
    return Status::Error("The results page could not be moved to " + outputFile +
                         "; it was left at " + resultsPath + ".");
  }

  if (openPage) LaunchProgram(env, std::string(kOpenDocumentCommand) + resultsPath, nullptr, true);
  return Status::Ok();
}

}  // namespace quillory
