#pragma once
// The activity log, DataRoot + "Quillory/res/ql.log": one line per event of
// the document converters, "%m-%d-%y: %H:%M" + message + CR LF.
// The file is opened for each line with an exclusive hold; when another
// process holds it (or the folder is missing) the line is lost, silently.

#include <string>

#include "platform/env.h"

namespace quillory {

void WriteLog(Env& env, const std::string& message);

// The time stamp of a line written at `now` (local time).
std::string FormatLogTimeStamp(std::chrono::system_clock::time_point now);

}  // namespace quillory
