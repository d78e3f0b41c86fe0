/*
 * Reads and writes settings keys in profile files, taking the section, key, default and length
 * limit from a SettingKey; numbers are read as leading integers and written as decimal text.
 */
#include "env/settings.h"

#include "platform/command_line.h"
#include "platform/profile_file.h"

namespace quillory {

std::string ReadSetting(const std::string& file, const SettingKey& key) {
  return ReadProfileString(file, key.section, key.key, key.defaultValue, key.maxLength + 1);
}

long long ReadSettingNumber(const std::string& file, const SettingKey& key) {
  return ParseLeadingInteger(ReadSetting(file, key));
}

bool WriteSetting(const std::string& file, const SettingKey& key, std::string_view value) {
  return WriteProfileString(file, key.section, key.key, value);
}

bool WriteSettingUnsigned(const std::string& file, const SettingKey& key, unsigned value) {
  // std::to_string of an unsigned gives the same digits as "%u".
  return WriteSetting(file, key, std::to_string(value));
}

}  // namespace quillory
