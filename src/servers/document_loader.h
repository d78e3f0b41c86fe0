#pragma once
// Reads a document file the way each Office application opens it: the
// format is told by the content, then read natively or through a helper
// program. Used by the servers' Open calls. Errors carry a description for
// the server error ("the document is password-protected", ...).

#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/status.h"
#include "servers/document_text.h"
#include "servers/stand_in_servers.h"

namespace quillory {

// Word: .docx, .doc (antiword, then catdoc), RTF, WordPerfect (wpd2text),
// PDF (pdftotext) and plain text. Paragraphs end with "\n".
Result<std::string> LoadWordDocumentText(Env& env, const StandInServerOptions& options,
                                         const std::string& path);

// Excel: .xlsx natively, .xls through xls2csv, plain text as one sheet.
Result<std::vector<SheetText>> LoadWorkbookSheets(Env& env, const StandInServerOptions& options,
                                                  const std::string& path);

// PowerPoint: .pptx and .ppt natively.
Result<std::vector<SlideText>> LoadPresentationSlides(Env& env, const StandInServerOptions& options,
                                                      const std::string& path);

}  // namespace quillory
