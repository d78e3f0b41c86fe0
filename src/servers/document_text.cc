/*
 * Writes a sheet row by row as tab-separated text. A cell a"b is written as "a""b", and a row of
 * only empty cells is trimmed to a bare CR LF, so the row count is kept.
 */
#include "servers/document_text.h"

namespace quillory {

std::string FormatSheetAsTabText(const SheetText& sheet) {
  std::string out;
  for (const std::vector<std::string>& row : sheet.rows) {
    size_t used = row.size();
    while (used > 0 && row[used - 1].empty()) --used;
    for (size_t c = 0; c < used; ++c) {
      if (c > 0) out.push_back('\t');
      const std::string& cell = row[c];
      if (cell.find_first_of("\t\r\n\"") == std::string::npos) {
        out += cell;
        continue;
      }
      out.push_back('"');
      for (char ch : cell) {
        if (ch == '"') out.push_back('"');
        out.push_back(ch);
      }
      out.push_back('"');
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace quillory
