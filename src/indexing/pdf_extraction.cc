#include "indexing/pdf_extraction.h"

#include "env/program_runner.h"
#include "platform/command_line.h"
#include "platform/file_system.h"

namespace quillory {

namespace {

constexpr std::string_view kPdfToHtmlProgram = "Quillory/res/html converter/pdftohtml";
constexpr std::string_view kBrevoldProgram = "brevold/brevold";
constexpr std::string_view kOcrEngine = "brevold/ocr/tesseract";
constexpr std::string_view kConvertFolder = "tovrane/res/convert";
// More than enough of O to find kOcrThresholdBytes of text in any real page.
constexpr uint64_t kThresholdReadBytes = 8u << 20;

// Replaces the placeholders in one pass over the template, so a path that
// itself holds the text OUTPUT is never searched again.
std::string SubstitutePlaceholders(std::string_view line, std::string_view input,
                                   std::string_view output) {
  constexpr std::string_view kInput = "\"INPUT\"";
  constexpr std::string_view kOutput = "\"OUTPUT\"";
  std::string result;
  size_t i = 0;
  while (i < line.size()) {
    if (line.substr(i, kInput.size()) == kInput) {
      result += QuoteArgument(input);
      i += kInput.size();
    } else if (line.substr(i, kOutput.size()) == kOutput) {
      result += QuoteArgument(output);
      i += kOutput.size();
    } else {
      result += line[i++];
    }
  }
  return result;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

}  // namespace

std::string BuildPdfToHtmlCommandLine(const std::string& installRoot, const std::string& input,
                                      const std::string& output, bool complexLayout, bool frames) {
  std::string line = QuoteArgument(installRoot + std::string(kPdfToHtmlProgram)) + " ";
  line += complexLayout ? "-c " : "-i ";
  if (!frames) line += "-noframes ";
  line += "\"INPUT\" \"OUTPUT\"";
  return SubstitutePlaceholders(line, input, output);
}

std::string BuildBrevoldCommandLine(const std::string& installRoot, const std::string& input) {
  return QuoteArgument(installRoot + std::string(kBrevoldProgram)) + " " + QuoteArgument(input) +
         " \"TXT\"";
}

size_t CountHtmlTextBytes(std::string_view html, size_t limit) {
  size_t body = html.find("<body");
  if (body == std::string_view::npos) body = html.find("<BODY");
  if (body != std::string_view::npos) html.remove_prefix(body);
  // A run of blanks counts once, and only between pieces of text.
  size_t count = 0;
  bool isBlankPending = false;
  size_t i = 0;
  while (i < html.size() && count < limit) {
    if (html.compare(i, 4, "<!--") == 0) {
      size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    if (html[i] == '<') {
      size_t end = html.find('>', i + 1);
      i = end == std::string_view::npos ? html.size() : end + 1;
      continue;
    }
    if (IsBlank(html[i])) {
      isBlankPending = count > 0;
    } else {
      count += isBlankPending ? 2 : 1;
      isBlankPending = false;
    }
    ++i;
  }
  return count;
}

bool ExtractPdfText(Env& env, const std::string& installRoot, const std::string& input,
                    const std::string& output, bool complexLayout, bool frames) {
  const std::string workingFolder = installRoot + std::string(kConvertFolder);
  RunAndWait(env, BuildPdfToHtmlCommandLine(installRoot, input, output, complexLayout, frames),
             workingFolder, kPdfToHtmlTimeoutMs);

  // The engine is tested for presence only; a link to a missing program does
  // not count. The test is on the text O carries: pdftohtml writes about
  // 900 bytes of markup for a page without any text.
  bool isFallback = GetFileStatus(installRoot + std::string(kOcrEngine)).has_value();
  if (isFallback) {
    std::optional<std::string> html = ReadWholeFile(output, kThresholdReadBytes);
    isFallback = html && CountHtmlTextBytes(*html, kOcrThresholdBytes) < kOcrThresholdBytes;
  }
  if (isFallback) {
    DeleteFile(output);
    const size_t dot = output.find_last_of('.');
    const size_t slash = output.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
      const std::string base = output.substr(0, dot);
      const std::string pdfCopy = base + ".pdf";
      CopyFile(input, pdfCopy, /*overwrite=*/true);
      RunAndWait(env, BuildBrevoldCommandLine(installRoot, pdfCopy), workingFolder,
                 kBrevoldTimeoutMs);
      // Brevold may leave the pages as an image for a second run. Only the
      // extension changes: the path keeps its letter case.
      const std::string image = base + ".tif";
      if (FileExists(image))
        RunAndWait(env, BuildBrevoldCommandLine(installRoot, image), workingFolder,
                   kBrevoldTimeoutMs);
      MoveFileNoReplace(base + ".txt", output);
    }
  }
  RemoveLineBreaks(output);
  return true;
}

void RemoveLineBreaks(const std::string& path) {
  std::optional<std::string> text = ReadWholeFile(path);
  if (!text) return;
  // pdftohtml of poppler writes "<br/>", older ones "<br>".
  std::string joined = ReplaceAll(ReplaceAll(*text, "<br/>", " "), "<br>", " ");
  if (joined != *text) WriteFileAtomically(path, joined);
}

}  // namespace quillory
