#pragma once
// PDF text extraction for the indexing pass: poppler's pdftohtml (installed at
// InstallRoot + "Quillory/res/html converter/pdftohtml") turns the PDF into
// one HTML file at the output path O. When that file carries almost no text
// (a scanned PDF holds only images) and the OCR engine is installed
// (InstallRoot + "brevold/ocr/tesseract"), Brevold recognises the text, which
// then replaces O. Finally the layout's line breaks become blanks.
//
// Files beside O (B is O up to its last dot): B + ".pdf", a copy of the input
// for Brevold; B + ".tif", an image Brevold may leave for a second run;
// B + ".txt", Brevold's text, moved to O. The pass removes them with the
// temporary folder's other files.
//
// Every path reaches its program as exactly one argument. Programs run in
// InstallRoot + "tovrane/res/convert", each bounded by its time-out. Nothing
// is reported: callers judge by whether O exists afterwards. One thread at a
// time per output path.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace quillory {

inline constexpr int64_t kPdfToHtmlTimeoutMs = 300000;
inline constexpr int64_t kBrevoldTimeoutMs = 1800000;
// An O carrying less text than this (markup not counted) counts as empty.
inline constexpr size_t kOcrThresholdBytes = 600;

// The pdftohtml command line: "-c " for the complex layout, else "-i ";
// "-noframes " unless frames; then the input and the output, quoted.
std::string BuildPdfToHtmlCommandLine(const std::string& installRoot, const std::string& input,
                                      const std::string& output, bool complexLayout, bool frames);
// "IR/brevold/brevold" "INPUT" "TXT"
std::string BuildBrevoldCommandLine(const std::string& installRoot, const std::string& input);

// The bytes of text an HTML page carries: what stands outside tags and
// comments after <body (the whole page when there is none), each run of
// blanks counted once. Counting stops at limit.
size_t CountHtmlTextBytes(std::string_view html, size_t limit = SIZE_MAX);

// input: the PDF's real path; output: O. Always returns true.
bool ExtractPdfText(Env& env, const std::string& installRoot, const std::string& input,
                    const std::string& output, bool complexLayout, bool frames);

// Replaces every "<br>" and "<br/>" of the file by a blank, in place. A file
// that cannot be read or rewritten is left as it was.
void RemoveLineBreaks(const std::string& path);

}  // namespace quillory
