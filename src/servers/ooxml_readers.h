#pragma once
// Native readers of the Office Open XML formats: the text of a .docx, the
// worksheets of a .xlsx, the slides of a .pptx. Pure functions over the
// file's bytes; the ZIP limits guard against bombs. Thread-safe.
//
// Failures (not a ZIP package, a damaged or truncated one, a package of
// another kind, a part past the limits) come back as Status whose message
// describes the problem to a user.

#include <string>
#include <vector>

#include "platform/status.h"
#include "servers/document_text.h"
#include "servers/zip_archive.h"

namespace quillory {

// The main story of a word-processing document, then its footnotes and
// endnotes: paragraphs separated by "\n", tabs kept, a table row one line
// with its cells separated by tabs, text boxes after their paragraph.
// Deleted text and field codes are left out.
Result<std::string> ReadDocxText(std::string bytes, const ZipLimits& limits = {});

// The worksheets in workbook order; chart sheets and other sheet kinds are
// skipped, as Excel's Worksheets collection skips them.
Result<std::vector<SheetText>> ReadXlsxSheets(std::string bytes, const ZipLimits& limits = {});

// The slides in presentation order, with their notes.
Result<std::vector<SlideText>> ReadPptxSlides(std::string bytes, const ZipLimits& limits = {});

}  // namespace quillory
