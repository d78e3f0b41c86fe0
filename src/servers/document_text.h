#pragma once
// What the format readers hand to the servers: a workbook's worksheets as
// cell grids, a presentation's slides as their title, body and notes text.
// All text is UTF-8.

#include <string>
#include <vector>

namespace quillory {

// One worksheet (chart sheets are not worksheets). rows[r][c] is the text
// of the cell in the r-th row and c-th column of the sheet's used range.
struct SheetText {
  std::string name;
  std::vector<std::vector<std::string>> rows;
};

// One slide: its title, its other text paragraph by paragraph in reading
// order (placeholders, text boxes, tables, groups), and its speaker notes.
struct SlideText {
  std::string title;
  std::vector<std::string> body;
  std::vector<std::string> notes;
};

// Excel's tab-separated text: cells joined by tabs, each row ended by CR LF;
// a cell holding a tab, a line break or a double quote is put in double
// quotes with its quotes doubled. Trailing empty cells of a row are left out.
std::string FormatSheetAsTabText(const SheetText& sheet);

}  // namespace quillory
