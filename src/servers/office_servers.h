#pragma once
// The application objects of the three stand-in servers (see
// stand_in_servers.h for the contract). Each call makes a new instance.

#include <memory>

#include "platform/automation.h"
#include "platform/env.h"
#include "servers/stand_in_servers.h"

namespace quillory {

// The Word object model as the Word converter drives it:
//   Application: Visible (23, put), DisplayAlerts (94, put), WordBasic (1, get;
//     its "DisableAutoMacros" found by name), Documents (6, get), Quit (1105).
//   Documents: Open (15, up to 16 arguments; FileName required).
//   Document: SaveAs (102, format 2 = UTF-8 text with CR LF), Close (1105).
std::shared_ptr<IDispatchObject> CreateWordApplication(
    Env& env, std::shared_ptr<const StandInServerOptions> options);

// Excel: Application: Visible (558, put), Version (392, get: "16.0"),
//   Workbooks (572, get), Quit (302).
//   Workbooks: Open (682 with up to 13 arguments, 1923 with up to 15).
//   Workbook: Worksheets (494, get), Close (277).
//   Worksheets: Count (118, get), Item (170, index or name).
//   Worksheet: SaveAs (284 / 1925; formats 21, 20, -4158 = tab-separated text).
std::shared_ptr<IDispatchObject> CreateExcelApplication(
    Env& env, std::shared_ptr<const StandInServerOptions> options);

// PowerPoint: Application: Presentations (2001, get), Quit (2021).
//   Presentations: Open (2004, up to 4 arguments).
//   Presentation: SaveAs (2036, format 6 = RTF), Close (2039).
std::shared_ptr<IDispatchObject> CreatePowerPointApplication(
    Env& env, std::shared_ptr<const StandInServerOptions> options);

}  // namespace quillory
