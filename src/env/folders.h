#pragma once
// The root folders every path is built on, and the per-user copy of the
// family settings. InstallRoot and DataRoot end with '/', and relative paths
// are appended directly.
//
// DataRoot is computed at the first request and kept for the process (set on
// the main thread before any other thread exists); ResetDataRootForTesting
// forgets it.

#include <string>

#include "platform/env.h"

namespace quillory {

// TOVRANE_PATH (a '/' appended when missing); else the folder two levels
// above the executable (InstallRoot + "Quillory/quillory"); else "/".
// Read afresh at every request.
std::string GetInstallRoot(Env& env);

// "Data Folder" of the installed tovrane.ini, exactly as written (not
// case-changed, no '/' added); else the documents folder + '/' (when
// IsWindows2000OrLater) or installRoot. Creates DataRoot + "tovrane" when
// DataRoot differs from installRoot.
std::string GetDataRoot(Env& env, const std::string& installRoot);
void ResetDataRootForTesting();

// XDG_DOCUMENTS_DIR; else XDG_DOCUMENTS_DIR of $XDG_CONFIG_HOME/user-dirs.dirs
// (default ~/.config/user-dirs.dirs); else $HOME/Documents. No final '/'.
std::string GetDocumentsFolder(Env& env);
// $XDG_CONFIG_HOME, else $HOME/.config. No final '/'.
std::string GetApplicationDataFolder(Env& env);

bool IsUserMode(Env& env);
// Application-data folder + "/tovrane/res/tovrane.ini", created as a copy of
// the installed file when missing (never replaced).
std::string GetUserFamilySettingsPath(Env& env);

// Paths built on the roots.
std::string GetInstalledFamilySettingsPath(const std::string& installRoot);  // tovrane/res/tovrane.ini
std::string GetProgramSettingsPath(const std::string& dataRoot);             // Quillory/res/ql.ini

}  // namespace quillory
