#pragma once
// Profile (INI) files with the Windows behaviour the settings rely on:
//   - section and key names compare case-insensitively;
//   - values are trimmed of surrounding blanks and lose one pair of
//     surrounding quotes (" or ');
//   - a missing file, section or key gives the default;
//   - the result is cut to bufferSize - 1 bytes (bufferSize 0 gives "");
//   - reads accept CR LF and LF line ends; lines without '=' are ignored;
//   - a write creates the file (not its folder), the section and the key as
//     needed and keeps every other line of the file; it replaces the file
//     atomically, because other programs read it meanwhile.
// Stateless: every call reads or writes the file anew. Safe from any thread;
// concurrent writers of one file may lose each other's change, as on Windows.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillory {

std::string ReadProfileString(const std::string& file, std::string_view section,
                              std::string_view key, std::string_view defaultValue,
                              size_t bufferSize);

// False when the file cannot be written (for example its folder is missing).
bool WriteProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace quillory
