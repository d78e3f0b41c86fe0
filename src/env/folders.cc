/*
 * Works out the install root, the data root, the documents and configuration folders and the
 * per-user settings path from environment variables, the executable's place and settings files.
 * GetDataRoot reads the installed settings file and falls back to GetDocumentsFolder, keeping its
 * answer under a mutex until ResetDataRootForTesting clears it. GetDocumentsFolder tries
 * XDG_DOCUMENTS_DIR, then the user-dirs file under ConfigHome, then $HOME/Documents. IsUserMode
 * consults the per-user copy only after the installed file allows it, and reaching that copy
 * creates folders and the copy itself.
 */
#include "env/folders.h"

#include <mutex>

#include "env/settings.h"
#include "platform/command_line.h"
#include "platform/file_system.h"

namespace quillory {

namespace {
std::mutex g_dataRootMutex;
// Empty means not yet computed, so an empty result would be computed again at the next call.
std::string g_dataRoot;  // kept for the life of the process once computed

std::string WithFinalSlash(std::string path) {
  // An empty path becomes "/".
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
}

// No slash gives an empty string, and so does "/x", whose slash is at index 0.
std::string ParentFolder(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash);
}

std::string HomeFolder(Env& env) {
  std::optional<std::string> home = env.GetVariable("HOME");
  // An unset HOME and an empty one both give "".
  return home && !home->empty() ? *home : std::string();
}

std::string ConfigHome(Env& env) {
  std::optional<std::string> config = env.GetVariable("XDG_CONFIG_HOME");
  // Only an absolute XDG_CONFIG_HOME is taken; a relative one falls through to $HOME/.config.
  if (config && !config->empty() && config->front() == '/') return *config;
  std::string home = HomeFolder(env);
  return home.empty() ? std::string() : home + "/.config";
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" as written by xdg-user-dirs.
std::string DocumentsFromUserDirs(Env& env, const std::string& file) {
  // A file that is missing or can't be read gives no result.
  std::optional<std::string> data = ReadWholeFile(file, 1 << 20);
  if (!data) return {};
  size_t start = 0;
  while (start < data->size()) {
    size_t end = data->find('\n', start);
    // The last line may lack a final newline; it then ends at the data's end.
    if (end == std::string::npos) end = data->size();
    std::string_view line(data->data() + start, end - start);
    start = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
    // Comment lines and other keys are skipped.
    if (line.substr(0, kKey.size()) != kKey) continue;
    std::string_view value = line.substr(kKey.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.remove_suffix(1);
    // Quotes are removed only when they close both ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    std::string result;
    // Example: "$HOME/Dokumente" with HOME=/h gives "/h/Dokumente".
    if (value.substr(0, 5) == "$HOME") {
      result = HomeFolder(env) + std::string(value.substr(5));
    } else {
      result = std::string(value);
    }
    // The first matching line decides: a relative value ends the search with no result, and later
    // lines are not read.
    if (result.empty() || result.front() != '/') return {};
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
  }
  return {};
}

}  // namespace

std::string GetInstallRoot(Env& env) {
  // Example: TOVRANE_PATH=/opt/q gives "/opt/q/".
  if (std::optional<std::string> path = env.GetVariable("TOVRANE_PATH"); path && !path->empty())
    return WithFinalSlash(*path);
  // The program lies at InstallRoot + "Quillory/quillory".
  std::string exe = env.ExecutablePath();
  // Example: "/srv/dist/Quillory/quillory" goes up to "/srv/dist/Quillory", then to "/srv/dist",
  // and becomes "/srv/dist/"; an executable at "/quillory" gives "/".
  std::string root = ParentFolder(ParentFolder(exe));
  if (exe.empty() || root.empty()) return "/";
  return WithFinalSlash(root);
}

std::string GetDataRoot(Env& env, const std::string& installRoot) {
  std::lock_guard<std::mutex> lock(g_dataRootMutex);
  // A later change to the Data Folder setting has no effect once a value is kept.
  if (!g_dataRoot.empty()) return g_dataRoot;
  std::string kept = ReadSetting(GetInstalledFamilySettingsPath(installRoot), settings::kDataFolder);
  if (kept.empty()) {
    std::string documents = env.IsWindows2000OrLater() ? GetDocumentsFolder(env) : std::string();
    // The documents folder gets a '/' added, while a Data Folder value is used exactly as written.
    kept = documents.empty() ? installRoot : documents + "/";
  }
  // Linux names are case-sensitive: the folder is kept exactly as found.
  if (kept != installRoot) CreateFolder(kept + "tovrane");
  g_dataRoot = kept;
  return g_dataRoot;
}

void ResetDataRootForTesting() {
  std::lock_guard<std::mutex> lock(g_dataRootMutex);
  g_dataRoot.clear();
}

std::string GetDocumentsFolder(Env& env) {
  if (std::optional<std::string> dir = env.GetVariable("XDG_DOCUMENTS_DIR");
      dir && !dir->empty() && dir->front() == '/') {
    std::string result = *dir;
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
  }
  std::string config = ConfigHome(env);
  if (!config.empty()) {
    std::string fromFile = DocumentsFromUserDirs(env, config + "/user-dirs.dirs");
    if (!fromFile.empty()) return fromFile;
  }
  std::string home = HomeFolder(env);
  return home.empty() ? std::string() : home + "/Documents";
}

std::string GetApplicationDataFolder(Env& env) { return ConfigHome(env); }

std::string GetInstalledFamilySettingsPath(const std::string& installRoot) {
  return installRoot + "tovrane/res/tovrane.ini";
}

std::string GetProgramSettingsPath(const std::string& dataRoot) {
  return dataRoot + "Quillory/res/ql.ini";
}

bool IsUserMode(Env& env) {
  std::string installed = GetInstalledFamilySettingsPath(GetInstallRoot(env));
  // Returning here when the installed value is 0 (also the default when the key is missing) keeps
  // the per-user folders and copy from being created.
  if (ReadSettingNumber(installed, settings::kUserMode) == 0) return false;
  // The per-user default is "1", so a fresh copy of an installed file with User Mode=1 answers
  // true.
  return ReadSettingNumber(GetUserFamilySettingsPath(env), settings::kUserModePerUser) != 0;
}

std::string GetUserFamilySettingsPath(Env& env) {
  std::string folder = GetApplicationDataFolder(env);
  if (!folder.empty()) CreateFolders(folder);
  folder += "/tovrane";
  // Each level is created in turn, so the copy below has a folder to land in.
  CreateFolder(folder);
  folder += "/res";
  CreateFolder(folder);
  std::string path = folder + "/tovrane.ini";
  // Only a missing copy is made: a user's own copy is never replaced.
  CopyFile(GetInstalledFamilySettingsPath(GetInstallRoot(env)), path, /*overwrite=*/false);
  return path;
}

}  // namespace quillory
