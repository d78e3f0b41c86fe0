#pragma once
// Every settings key the program reads or writes, with its section, its
// default at the read and the longest value a reader accepts, in one place.
// The file each key lives in is named beside it.

#include <string>
#include <string_view>

namespace quillory {

struct SettingKey {
  std::string_view section;
  std::string_view key;
  std::string_view defaultValue;
  size_t maxLength;  // longer values are cut
};

namespace settings {
// ql.ini (DataRoot + "Quillory/res/ql.ini")
inline constexpr SettingKey kShowSchedulerTab{"Parameters", "Show Scheduler Tab", "0", 255};
inline constexpr SettingKey kIndexPdf{"Parameters", "IndexPDF", "0", 1023};
inline constexpr SettingKey kIndexDoc{"Parameters", "IndexDoc", "0", 1023};
inline constexpr SettingKey kIndexPpt{"Parameters", "IndexPPT", "0", 1023};
inline constexpr SettingKey kIndexXls{"Parameters", "IndexXLS", "0", 1023};
inline constexpr SettingKey kBuildNewIndex{"Parameters", "Build New Index", "0", 1023};
inline constexpr SettingKey kTextExtraction{"Parameters", "Text Extraction", "", 1023};  // written only
inline constexpr SettingKey kPathToReplace{"Parameters", "PathToReplace", "", 255};
inline constexpr SettingKey kReplacementUrl{"Parameters", "ReplacementURL", "", 255};
inline constexpr SettingKey kScheduledHour{"Parameters", "Scheduled Hour", "00", 1023};
inline constexpr SettingKey kScheduledMinute{"Parameters", "Scheduled Minute", "1", 1023};
inline constexpr SettingKey kScheduledWeekday{"Parameters", "Scheduled Weekday", "-1", 1023};
inline constexpr SettingKey kSchedulerRunning{"Parameters", "Scheduler Running", "0", 63};
// tovrane.ini, installed (InstallRoot + "tovrane/res/tovrane.ini")
inline constexpr SettingKey kDataFolder{"Parameters", "Data Folder", "", 1023};
inline constexpr SettingKey kUserMode{"Parameters", "User Mode", "0", 255};
inline constexpr SettingKey kDebug{"Parameters", "Debug", "0", 31};
inline constexpr SettingKey kBrevoldConversionsPerInstance{
    "Brevold", "Conversions Per Instance of Word", "10", 31};
inline constexpr SettingKey kQuilloryConversionsPerInstance{
    "Quillory", "Conversions Per Instance of Word", "40", 63};
// tovrane.ini, per-user copy
inline constexpr SettingKey kUserModePerUser{"Parameters", "User Mode", "1", 255};
}  // namespace settings

// Reads a key (default and length cut from the table).
std::string ReadSetting(const std::string& file, const SettingKey& key);
// Reads a key as its leading decimal integer (no digits give 0).
long long ReadSettingNumber(const std::string& file, const SettingKey& key);
// Writes a key; false when the file cannot be written (ignored by most callers).
bool WriteSetting(const std::string& file, const SettingKey& key, std::string_view value);
// Writes a number as unsigned decimal text ("%u").
bool WriteSettingUnsigned(const std::string& file, const SettingKey& key, unsigned value);

}  // namespace quillory
