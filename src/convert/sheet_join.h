#pragma once
// JoinSheetFiles: the last step of the Excel conversion. The sheet files
// target + ".1" to target + ".n", each a worksheet's text, become the single
// text file target: sheet 1, then for each following sheet CR LF and its
// bytes, copied unchanged.
//
// Sheet file 1 is renamed to target (a target left from before is deleted
// first); the others are appended one at a time, only one of them in memory.
// Returns 1 when every sheet file was appended, 0 otherwise:
//   - target cannot be opened: 0, nothing logged;
//   - a sheet file is missing: 0, nothing logged (a sheet the server did not
//     write);
//   - a sheet file exists but cannot be opened (any other error):
//     "Failed to open textfile: " + its path;
//   - a sheet file cannot be read: "Failed to read textfile: " + its path;
//     it stays on disk;
// in each case target keeps the sheets appended so far. A failed write to
// target is not reported and the join goes on with the next sheet.
// Safe from any thread for distinct targets.

#include <string>

#include "platform/env.h"

namespace quillory {

// deleteParts: delete each sheet file from 2 on once it has been read.
int JoinSheetFiles(Env& env, const std::string& target, unsigned sheetCount, bool deleteParts);

}  // namespace quillory
