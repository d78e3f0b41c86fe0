#pragma once
// The unattended indexing pass ("quillory -i"): one pass over the saved root
// folders and options of a page object built at start-up (whose construction
// loaded them and the register), with no window and nothing that waits for a
// user. Runs on the calling thread.

#include "indexing/property_sheet_index.h"

namespace quillory {

void RunUnattendedPass(CPropertySheetIndex& page);

}  // namespace quillory
