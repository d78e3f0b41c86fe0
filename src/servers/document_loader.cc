/*
 * Loads a document for the Word, Excel and PowerPoint servers. ReadDocument reads the bytes under
 * the size cap, and DetectDocumentFormat picks the reader. Each format then goes either to a
 * native reader or through RunHelperProgram to an outside converter, whose output passes through
 * SanitizeUtf8. Compound files are opened and tested for protection before any helper runs, so a
 * protected file gets kPasswordProtected rather than a converter's failure message.
 */
#include "servers/document_loader.h"

#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "servers/compound_file.h"
#include "servers/document_format.h"
#include "servers/helper_programs.h"
#include "servers/ooxml_readers.h"
#include "servers/ppt_reader.h"
#include "servers/rtf_reader.h"

namespace quillory {

namespace {

constexpr char kPasswordProtected[] = "the document is password-protected";

Result<std::string> ReadDocument(const StandInServerOptions& options, const std::string& path) {
  std::optional<FileStatus> status = GetFileStatus(path);
  if (!status || status->isDirectory) {
    return Result<std::string>::Error("cannot find or open the file " + path);
  }
  // The size is checked before reading, so an oversized file is refused without being read; the
  // read itself is also capped at the same limit.
  if (status->size > options.maxDocumentBytes) {
    return Result<std::string>::Error("the file " + path + " is too large (" +
                                      std::to_string(status->size) + " bytes)");
  }
  std::optional<std::string> bytes = ReadWholeFile(path, options.maxDocumentBytes);
  if (!bytes) return Result<std::string>::Error("cannot read the file " + path);
  return std::move(*bytes);
}

// An OOXML file with a password is a compound file holding the encrypted package.
bool IsEncryptedPackage(const CCompoundFile& file) {
  return file.HasStream("EncryptedPackage") || file.HasStream("EncryptionInfo");
}

// The Word binary format's FIB flags: fEncrypted is bit 8 of the word at 0x0A.
bool IsEncryptedWordBinary(const CCompoundFile& file) {
  auto stream = file.ReadStream("WordDocument");
  if (!stream.ok() || stream->size() < 12) return false;
  // The flag word sits at bytes 10 and 11 of the stream, so a stream shorter than 12 bytes is
  // treated as not encrypted.
  return (ReadLittleEndian16(*stream, 10) & 0x0100) != 0;
}

bool HasText(std::string_view text) {
  // Text made only of spaces, tabs, line breaks and form feeds counts as empty.
  return text.find_first_not_of(" \t\r\n\f") != std::string_view::npos;
}

Result<std::string> ReadWordBinary(Env& env, const StandInServerOptions& options,
                                   const std::string& path) {
  // antiword reads most Word 97+ files well but refuses short ones; catdoc
  // reads those and older versions.
  auto antiword = RunHelperProgram(env, options, "antiword", {"-m", "UTF-8.txt", "-w", "0"}, path);
  // antiword's output counts only when it holds visible text; an empty or blank result falls
  // through to catdoc as well.
  if (antiword.ok() && HasText(*antiword)) return SanitizeUtf8(*antiword);
  auto catdoc = RunHelperProgram(env, options, "catdoc", {"-d", "utf-8", "-w"}, path);
  if (catdoc.ok()) return SanitizeUtf8(*catdoc);
  // When both programs failed, the two descriptions are joined with "; ". If antiword ran but
  // printed only blanks, catdoc's own error is returned.
  if (!antiword.ok()) {
    return Result<std::string>::Error(antiword.status().message() + "; " +
                                      catdoc.status().message());
  }
  return catdoc.status();
}

// Every separator starts a new part and empty parts are kept. With ',' as the separator, "a,b"
// gives two parts, "a," gives "a" and an empty part, and an empty text gives one empty part.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Tab-separated lines as a sheet; a final line break adds no row.
SheetText SheetFromTabText(std::string name, std::string_view text) {
  SheetText sheet;
  sheet.name = std::move(name);
  std::string normalized;
  for (char c : text) {
    // All carriage returns are dropped, so CR LF and LF line ends give the same rows.
    if (c != '\r') normalized.push_back(c);
  }
  if (!normalized.empty() && normalized.back() == '\n') normalized.pop_back();
  // An empty text, or one that was only a line break, gives a sheet with no rows instead of one
  // row holding an empty cell. By contrast, "a TAB b CR LF" gives the single row [a, b].
  if (normalized.empty()) return sheet;
  for (const std::string& line : Split(normalized, '\n')) sheet.rows.push_back(Split(line, '\t'));
  return sheet;
}

}  // namespace

Result<std::string> LoadWordDocumentText(Env& env, const StandInServerOptions& options,
                                         const std::string& path) {
  auto bytes = ReadDocument(options, path);
  if (!bytes.ok()) return bytes.status();
  switch (DetectDocumentFormat(*bytes)) {
    case DocumentFormat::kZip:
      return ReadDocxText(std::move(*bytes), options.zipLimits);
    case DocumentFormat::kCompound: {
      auto file = CCompoundFile::Open(*bytes);
      if (!file.ok()) return file.status();
      // This is checked before the WordDocument test, because an encrypted package is a compound
      // file without that stream and would otherwise be reported as not a Word document.
      if (IsEncryptedPackage(*file)) return Result<std::string>::Error(kPasswordProtected);
      if (!file->HasStream("WordDocument")) {
        return Result<std::string>::Error("the file is not a Word document");
      }
      if (IsEncryptedWordBinary(*file)) return Result<std::string>::Error(kPasswordProtected);
      // The helpers are given the path, not the bytes already read.
      return ReadWordBinary(env, options, path);
    }
    case DocumentFormat::kRtf:
      return ReadRtfText(*bytes);
    case DocumentFormat::kWordPerfect: {
      // The prefix's encryption key (offset 12) is non-zero for a protected document.
      if (bytes->size() >= 14 && ((*bytes)[12] != 0 || (*bytes)[13] != 0)) {
        return Result<std::string>::Error(kPasswordProtected);
      }
      // A file shorter than 14 bytes skips the key test and goes straight to wpd2text.
      auto text = RunHelperProgram(env, options, "wpd2text", {}, path);
      if (!text.ok()) return text.status();
      return SanitizeUtf8(*text);
    }
    case DocumentFormat::kPdf: {
      // The trailing "-" follows the document path and makes pdftotext write its text to standard
      // output, which RunHelperProgram captures.
      auto text = RunHelperProgram(env, options, "pdftotext", {"-enc", "UTF-8", "-q"}, path, {"-"});
      if (!text.ok()) return text.status();
      std::string cleaned = SanitizeUtf8(*text);
      for (char& c : cleaned) {
        if (c == '\f') c = '\n';  // page breaks
      }
      return cleaned;
    }
    case DocumentFormat::kUtf16Text:
      return Utf16ToUtf8(std::string_view(*bytes).substr(2), Utf16Order::kLittleEndian);
    case DocumentFormat::kText:
      // A leading three-byte UTF-8 byte-order mark is removed before the text is sanitized.
      return SanitizeUtf8(bytes->substr(bytes->substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0));
    case DocumentFormat::kUnknown:
      break;
  }
  return Result<std::string>::Error("the file is in a format this server cannot read");
}

Result<std::vector<SheetText>> LoadWorkbookSheets(Env& env, const StandInServerOptions& options,
                                                  const std::string& path) {
  using SheetsResult = Result<std::vector<SheetText>>;
  auto bytes = ReadDocument(options, path);
  if (!bytes.ok()) return bytes.status();
  switch (DetectDocumentFormat(*bytes)) {
    case DocumentFormat::kZip:
      return ReadXlsxSheets(std::move(*bytes), options.zipLimits);
    case DocumentFormat::kCompound: {
      auto file = CCompoundFile::Open(*bytes);
      if (!file.ok()) return file.status();
      // As with Word, a protected package is reported before the stream test that it would fail.
      if (IsEncryptedPackage(*file))
        return SheetsResult::Error("the workbook is password-protected");
      if (!file->HasStream("Workbook") && !file->HasStream("Book")) {
        return SheetsResult::Error("the file is not an Excel workbook");
      }
      // xls2csv ends every sheet with the sheet break (a form feed).
      auto text = RunHelperProgram(env, options, "xls2csv",
                                   {"-d", "utf-8", "-q", "0", "-c", "\t", "-b", "\f"}, path);
      if (!text.ok()) return text.status();
      std::string clean = SanitizeUtf8(*text);
      std::vector<std::string> pages = Split(clean, '\f');
      // The final sheet break leaves a blank page after it, which is dropped. For example, "a TAB
      // b LF FF LF c LF FF" splits into three pages: the empty third is dropped and the second
      // loses its leading LF, giving Sheet1 [a, b] and Sheet2 [c].
      if (!pages.empty() && !HasText(pages.back())) pages.pop_back();
      std::vector<SheetText> sheets;
      for (size_t i = 0; i < pages.size(); ++i) {
        std::string_view page = pages[i];
        // One line break at the start of a later page is removed, so that sheet does not begin
        // with an empty row.
        if (i > 0 && !page.empty() && page.front() == '\n') page.remove_prefix(1);
        // Sheets are named Sheet1, Sheet2 and so on by position.
        sheets.push_back(SheetFromTabText("Sheet" + std::to_string(i + 1), page));
      }
      return sheets;
    }
    case DocumentFormat::kText: {
      std::vector<SheetText> sheets;
      sheets.push_back(SheetFromTabText("Sheet1", SanitizeUtf8(*bytes)));
      return sheets;
    }
    default:
      break;
  }
  return SheetsResult::Error("the file is in a format this server cannot read");
}

Result<std::vector<SlideText>> LoadPresentationSlides(Env& /*env*/,
                                                      const StandInServerOptions& options,
                                                      const std::string& path) {
  using SlidesResult = Result<std::vector<SlideText>>;
  auto bytes = ReadDocument(options, path);
  if (!bytes.ok()) return bytes.status();
  switch (DetectDocumentFormat(*bytes)) {
    case DocumentFormat::kZip:
      return ReadPptxSlides(std::move(*bytes), options.zipLimits);
    case DocumentFormat::kCompound:
      // Compound files go straight to the native PPT reader; no encryption or stream test is made
      // here.
      return ReadPptSlides(*bytes);
    default:
      break;
  }
  return SlidesResult::Error("the file is in a format this server cannot read");
}

}  // namespace quillory
