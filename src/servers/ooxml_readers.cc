/*
 * Extracts plain text from Office Open XML packages. A CPackage wraps the ZIP archive, parses
 * parts with pugixml and follows their relationship parts. Each public reader begins with
 * ParseMainPart to reach the main part and its relationships. Word text is flattened into lines by
 * EmitBlocks and CollectRunText. Workbooks read their shared strings first, then turn each
 * worksheet into a grid charged against one byte budget. Presentations read each slide in list
 * order and then its notes. Any archive or XML failure stops the reader and comes back as its
 * status.
 */
#include "servers/ooxml_readers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <pugixml.hpp>
#include <string_view>

namespace quillory {

namespace {

// Element names are compared without their namespace prefix: producers are
// free to choose prefixes, and the formats do not reuse local names across
// the namespaces we read.
std::string_view LocalName(const pugi::xml_node& node) {
  // Drops the namespace prefix, so "w:p" gives "p"; a name without a colon comes back whole.
  std::string_view name = node.name();
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Returns the first element child with that local name, or an empty node when there is none;
// pugixml calls on an empty node yield nothing, so lookups like Child(Child(x, a), b) can be
// chained without checks.
pugi::xml_node Child(const pugi::xml_node& node, std::string_view local) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_element && LocalName(child) == local) return child;
  }
  return {};
}

// The attribute of that local name; with prefixed true, only one that has a
// prefix (r:id, as opposed to a plain id).
std::string_view Attribute(const pugi::xml_node& node, std::string_view local,
                           bool prefixed = false) {
  // With prefixed false, a prefixed attribute also matches on its local part, so Attribute(node,
  // "id") can return r:id if it comes first; namespace declarations such as xmlns:r never match,
  // and an empty view means not found.
  for (pugi::xml_attribute a : node.attributes()) {
    std::string_view name = a.name();
    size_t colon = name.find(':');
    if (colon == std::string_view::npos) {
      if (!prefixed && name == local) return a.value();
    } else if (name.substr(colon + 1) == local && name.substr(0, colon) != "xmlns") {
      return a.value();
    }
  }
  return {};
}

// Owns one archive and is built only through Open; Parse and Relationships read entries from it on
// demand.
class CPackage {
 public:
  // The limits are applied by the archive, so each later ReadEntry is bound by them.
  static Result<CPackage> Open(std::string bytes, const ZipLimits& limits) {
    auto archive = CZipArchive::Open(std::move(bytes), limits);
    if (!archive.ok()) return archive.status();
    return CPackage(std::move(*archive));
  }

  // parse_ws_pcdata keeps text nodes that hold only whitespace, so a run whose text is a single
  // space is not lost.
  Status Parse(const std::string& part, pugi::xml_document& document) {
    Result<std::string> data = m_archive->ReadEntry(part);
    if (!data.ok()) return data.status();
    pugi::xml_parse_result parsed = document.load_buffer(
        data->data(), data->size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!parsed) {
      return Status::Error("part " + part + " is not well-formed XML (" + parsed.description() +
                           ")");
    }
    return Status::Ok();
  }

  struct Relationship {
    std::string id;
    std::string type;    // the last segment of the type URI ("worksheet")
    std::string target;  // resolved part name
  };

  // The relationships of a part ("" for the package's own); none when the
  // part has no relationship part.
  Result<std::vector<Relationship>> Relationships(const std::string& part) {
    // For "xl/workbook.xml" the rels part is "xl/_rels/workbook.xml.rels"; for the package itself
    // ("") it is "_rels/.rels".
    size_t slash = part.rfind('/');
    std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    std::string relsPart = folder + "_rels/" + name + ".rels";
    std::vector<Relationship> list;
    // A part without a relationship part has no relationships, which is not an error.
    if (!m_archive->HasEntry(relsPart)) return list;
    pugi::xml_document document;
    Status status = Parse(relsPart, document);
    if (!status.ok()) return status;
    for (pugi::xml_node rel : Child(document, "Relationships").children()) {
      if (LocalName(rel) != "Relationship") continue;
      // External targets such as hyperlinks name nothing inside the package, so they are left out.
      if (std::string_view(rel.attribute("TargetMode").value()) == "External") continue;
      std::string_view type = rel.attribute("Type").value();
      // Only the last segment of Type is kept, so a Type ending in "/worksheet" is stored as
      // "worksheet" and compared by that short name.
      size_t last = type.rfind('/');
      list.push_back({rel.attribute("Id").value(),
                      std::string(last == std::string_view::npos ? type : type.substr(last + 1)),
                      ResolvePartName(part, rel.attribute("Target").value())});
    }
    return list;
  }

  // Parses the package's main part into document, checked to have the
  // expected root element, and returns the main part's relationships.
  Result<std::vector<Relationship>> ParseMainPart(std::string_view expectedRoot,
                                                  std::string_view kindName,
                                                  pugi::xml_document& document) {
    // The first officeDocument relationship of the package decides the main part; any later ones
    // are ignored.
    auto rels = Relationships("");
    if (!rels.ok()) return rels.status();
    for (const Relationship& rel : *rels) {
      if (rel.type != "officeDocument") continue;
      Status status = Parse(rel.target, document);
      if (!status.ok()) return status;
      std::string_view root = LocalName(document.document_element());
      if (root != expectedRoot) {
        return Result<std::vector<Relationship>>::Error(
            "the package is not " + std::string(kindName) + " (its main part is a " +
            std::string(root) + ")");
      }
      // The main part's own relationships are what callers search for sheets, slides, footnotes
      // and shared strings.
      return Relationships(rel.target);
    }
    // Reached when the package relationships hold no officeDocument entry at all.
    return Result<std::vector<Relationship>>::Error("the package has no main document part");
  }

 private:
  explicit CPackage(std::unique_ptr<CZipArchive> archive) : m_archive(std::move(archive)) {}
  std::unique_ptr<CZipArchive> m_archive;
};

// Linear search returning the first relationship with that id, or null when none matches.
const CPackage::Relationship* FindRelationship(const std::vector<CPackage::Relationship>& rels,
                                               std::string_view id) {
  for (const auto& rel : rels) {
    if (rel.id == id) return &rel;
  }
  return nullptr;
}

// ---- Word ----------------------------------------------------------------

void EmitBlocks(const pugi::xml_node& node, std::vector<std::string>& out);

// The text of a paragraph's runs; text boxes found inside go to nested.
void CollectRunText(const pugi::xml_node& node, std::string& text,
                    std::vector<std::string>& nested) {
  // Any element not named below is descended into, so runs inside hyperlinks, insertions or other
  // wrappers still add their text.
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view name = LocalName(child);
    if (name == "t") {
      text += child.text().get();
    } else if (name == "tab" || name == "ptab") {
      text.push_back('\t');
    } else if (name == "br" || name == "cr") {
      text.push_back('\n');
    } else if (name == "noBreakHyphen") {
      text.push_back('-');
    } else if (name == "txbxContent") {
      // Text-box paragraphs go to nested rather than into text, so the caller emits them as their
      // own lines after the enclosing paragraph.
      EmitBlocks(child, nested);
    } else if (name == "delText" || name == "instrText" || name == "rPr" || name == "pPr" ||
               name == "Fallback" || name == "del" || name == "moveFrom") {
      // Deleted text, field codes, properties, and the duplicate of a text
      // box that the compatibility fallback repeats.
    } else {
      CollectRunText(child, text, nested);
    }
  }
}

// Every paragraph becomes one line, even an empty one, so blank paragraphs keep their blank lines.
void EmitBlocks(const pugi::xml_node& node, std::vector<std::string>& out) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view name = LocalName(child);
    if (name == "p") {
      std::string text;
      std::vector<std::string> nested;
      CollectRunText(child, text, nested);
      out.push_back(std::move(text));
      // Text boxes found in the paragraph follow it, in the order they were met.
      for (std::string& line : nested) out.push_back(std::move(line));
    } else if (name == "tbl") {
      // A row is one line with its cells joined by tabs, and each cell's paragraphs joined by
      // spaces; a row with cells "a" and paragraphs "b", "c" gives "a\tb c". Tables nested in a
      // cell flatten into that cell's text.
      for (pugi::xml_node row : child.children()) {
        if (LocalName(row) != "tr") continue;
        std::string line;
        bool first = true;
        for (pugi::xml_node cell : row.children()) {
          if (LocalName(cell) != "tc") continue;
          std::vector<std::string> paragraphs;
          EmitBlocks(cell, paragraphs);
          if (!first) line.push_back('\t');
          first = false;
          for (size_t i = 0; i < paragraphs.size(); ++i) {
            if (i > 0) line.push_back(' ');
            line += paragraphs[i];
          }
        }
        out.push_back(std::move(line));
      }
    } else if (name == "sectPr" || name == "pPr" || name == "del" || name == "moveFrom") {
    } else {
      EmitBlocks(child, out);  // content controls, inserted text, custom XML
    }
  }
}

// No trailing newline; no lines give an empty string.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.push_back('\n');
    out += lines[i];
  }
  return out;
}

// ---- Excel ---------------------------------------------------------------

// The text of a shared or inline string: its runs, without phonetic readings.
void AppendStringItem(const pugi::xml_node& node, std::string& out) {
  // Direct t children and those inside r runs are taken; other children, phonetic runs among them,
  // are not descended into.
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view name = LocalName(child);
    if (name == "t") {
      out += child.text().get();
    } else if (name == "r") {
      AppendStringItem(child, out);
    }
  }
}

// "C12" -> column 2 (0-based), row 11 (0-based); false when malformed.
bool ParseCellReference(std::string_view ref, uint32_t& column, uint32_t& row) {
  // Letters count in base 26 with A = 1, so "AB" is 1*26+2 = 28, column 27 zero-based; at most
  // three letters are read and the column may not exceed 16384. Lowercase or missing letters fail.
  size_t i = 0;
  uint32_t col = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 3) {
    col = col * 26 + static_cast<uint32_t>(ref[i] - 'A' + 1);
    ++i;
  }
  if (i == 0 || col > 16384) return false;
  uint32_t r = 0;
  auto [end, ec] = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
  // The digits must run to the end and give a row from 1 to 1048576; "C12" yields column 2, row
  // 11.
  if (ec != std::errc() || end != ref.data() + ref.size() || r == 0 || r > 1048576) return false;
  column = col - 1;
  row = r - 1;
  return true;
}

// A number as Excel's General format shows it: at most 15 significant
// digits, so binary noise such as 0.30000000000000004 reads 0.3.
std::string FormatNumber(std::string_view value) {
  double number = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  // Text that is not wholly a finite number is returned as written.
  if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(number)) {
    return std::string(value);
  }
  char buffer[40];
  // %.15G keeps 15 significant digits and switches to an exponent for large magnitudes, so 1e20
  // becomes "1E+20".
  std::snprintf(buffer, sizeof(buffer), "%.15G", number);
  return buffer;
}

// Parses one worksheet into rows of cell text spanning its used range, and subtracts the grid's
// cost from outputBudget, which the caller shares across sheets.
Result<SheetText> ReadWorksheet(CPackage& package, const std::string& part, std::string name,
                                const std::vector<std::string>& sharedStrings,
                                uint64_t& outputBudget) {
  pugi::xml_document document;
  Status status = package.Parse(part, document);
  if (!status.ok()) return status;
  // Cells by position; the grid spans the used range.
  std::map<uint32_t, std::map<uint32_t, std::string>> cells;
  // One minimum across all rows, so every row's line starts at the same left column.
  uint32_t minColumn = UINT32_MAX;
  uint32_t nextRow = 0;
  pugi::xml_node data = Child(document.document_element(), "sheetData");
  for (pugi::xml_node row : data.children()) {
    if (LocalName(row) != "row") continue;
    // A row with a missing or unreadable r attribute follows the previous row, and the first such
    // row is row 0.
    uint32_t rowIndex = nextRow;
    std::string_view rowAttr = Attribute(row, "r");
    uint32_t parsed = 0;
    if (!rowAttr.empty()) {
      auto [end, ec] = std::from_chars(rowAttr.data(), rowAttr.data() + rowAttr.size(), parsed);
      if (ec == std::errc() && parsed >= 1 && parsed <= 1048576) rowIndex = parsed - 1;
    }
    nextRow = rowIndex + 1;
    uint32_t nextColumn = 0;
    for (pugi::xml_node cell : row.children()) {
      if (LocalName(cell) != "c") continue;
      // A cell without a usable reference takes the column after the previous cell in its row; a
      // valid reference sets both column and row, and that row can differ from the enclosing
      // row's.
      uint32_t column = nextColumn;
      uint32_t cellRow = rowIndex;
      std::string_view ref = Attribute(cell, "r");
      if (!ref.empty() && !ParseCellReference(ref, column, cellRow)) {
        column = nextColumn;
        cellRow = rowIndex;
      }
      nextColumn = column + 1;
      std::string_view type = Attribute(cell, "t");
      std::string_view value = Child(cell, "v").text().get();
      std::string text;
      // A shared-string index that does not parse or lies past the table leaves the text empty, so
      // the cell is skipped.
      if (type == "s") {
        size_t index = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), index);
        if (ec == std::errc() && index < sharedStrings.size()) text = sharedStrings[index];
      } else if (type == "inlineStr") {
        AppendStringItem(Child(cell, "is"), text);
      } else if (type == "b") {
        // "1" reads TRUE, any other non-empty value FALSE, and an empty value stays empty.
        text = value == "1" ? "TRUE" : value.empty() ? "" : "FALSE";
      } else if (type == "str" || type == "e" || type == "d") {
        // Formula strings, error values and date cells are taken exactly as stored.
        text = value;
      } else if (!value.empty()) {
        // Untyped or numeric cells go through FormatNumber.
        text = FormatNumber(value);
      }
      // Empty cells neither widen the grid nor enter it.
      if (text.empty()) continue;
      minColumn = std::min(minColumn, column);
      cells[cellRow][column] = std::move(text);
    }
  }
  SheetText sheet;
  sheet.name = std::move(name);
  if (cells.empty()) return sheet;
  // A sparse sheet with far-apart cells would make a huge grid: the grid's
  // size is charged to the same budget as the inflated parts.
  const uint32_t firstRow = cells.begin()->first;
  const uint32_t lastRow = cells.rbegin()->first;
  // The cost is 2 per spanned row, empty ones included, plus each row's width from minColumn and
  // its text bytes. Cells at rows 0 and 9, each at column 0 with "ab", cost 10*2 + (0+2) + (0+2) =
  // 24.
  uint64_t cost = static_cast<uint64_t>(lastRow - firstRow + 1) * 2;
  for (const auto& [r, row] : cells) {
    cost += row.rbegin()->first - minColumn;
    for (const auto& [c, text] : row) cost += text.size();
  }
  if (cost > outputBudget) {
    return Result<SheetText>::Error("worksheet " + sheet.name +
                                    " is too large for the reader's limits");
  }
  // Charged only on success, so later sheets in the workbook get what remains.
  outputBudget -= cost;
  // Rows above the first used row are dropped; rows between used rows stay empty, and each row is
  // only as wide as its last cell.
  sheet.rows.resize(lastRow - firstRow + 1);
  for (auto& [r, row] : cells) {
    std::vector<std::string>& line = sheet.rows[r - firstRow];
    line.resize(row.rbegin()->first - minColumn + 1);
    for (auto& [c, text] : row) line[c - minColumn] = std::move(text);
  }
  return sheet;
}

// ---- PowerPoint ----------------------------------------------------------

std::string ParagraphText(const pugi::xml_node& paragraph) {
  std::string text;
  // Only direct r and fld children give text and br gives a newline; paragraph and
  // end-of-paragraph properties are ignored.
  for (pugi::xml_node child : paragraph.children()) {
    std::string_view name = LocalName(child);
    if (name == "r" || name == "fld") {
      text += Child(child, "t").text().get();
    } else if (name == "br") {
      text.push_back('\n');
    }
  }
  return text;
}

// Every non-empty paragraph under node, in document order.
void CollectParagraphs(const pugi::xml_node& node, std::vector<std::string>& out) {
  // Paragraphs are not searched for nested paragraphs, and empty ones are dropped.
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (LocalName(child) == "p") {
      std::string text = ParagraphText(child);
      if (!text.empty()) out.push_back(std::move(text));
    } else {
      CollectParagraphs(child, out);
    }
  }
}

// The first non-visual properties child decides the answer: with no ph element it returns an empty
// view, and a ph without a type counts as body.
std::string_view PlaceholderType(const pugi::xml_node& shape) {
  for (pugi::xml_node child : shape.children()) {
    std::string_view name = LocalName(child);
    if (name == "nvSpPr" || name == "nvGraphicFramePr" || name == "nvPicPr") {
      pugi::xml_node ph = Child(Child(child, "nvPr"), "ph");
      if (!ph) return {};
      std::string_view type = Attribute(ph, "type");
      return type.empty() ? std::string_view("body") : type;  // no type means a body placeholder
    }
  }
  return {};
}

// Slide numbers, dates and the notes page's slide image are not the slide's text.
bool IsDecorationPlaceholder(std::string_view type) {
  return type == "sldNum" || type == "dt" || type == "sldImg";
}

// Groups are walked recursively; only sp, graphicFrame and alternate-content elements give text,
// so other shapes are skipped.
void CollectShapes(const pugi::xml_node& tree, SlideText& slide, bool notes) {
  for (pugi::xml_node shape : tree.children()) {
    if (shape.type() != pugi::node_element) continue;
    std::string_view name = LocalName(shape);
    if (name == "grpSp") {
      CollectShapes(shape, slide, notes);
      continue;
    }
    if (name != "sp" && name != "graphicFrame" && name != "AlternateContent" && name != "Choice") {
      continue;
    }
    if (name == "AlternateContent" || name == "Choice") {
      // Only the first Choice of an AlternateContent is read and its Fallback never is, so one
      // shape is not counted twice; without a Choice the empty node yields nothing.
      CollectShapes(name == "AlternateContent" ? Child(shape, "Choice") : shape, slide, notes);
      continue;
    }
    std::string_view placeholder = PlaceholderType(shape);
    if (IsDecorationPlaceholder(placeholder)) continue;
    std::vector<std::string> paragraphs;
    CollectParagraphs(shape, paragraphs);
    if (notes) {
      for (std::string& p : paragraphs) slide.notes.push_back(std::move(p));
    } else if ((placeholder == "title" || placeholder == "ctrTitle") && slide.title.empty()) {
      for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) slide.title.push_back(' ');
        slide.title += paragraphs[i];
      }
    } else {
      for (std::string& p : paragraphs) slide.body.push_back(std::move(p));
    }
  }
}

Status ReadSlidePart(CPackage& package, const std::string& part, SlideText& slide, bool notes) {
  pugi::xml_document document;
  Status status = package.Parse(part, document);
  if (!status.ok()) return status;
  // Shapes lie under cSld/spTree; if either is missing, the empty node yields no text.
  CollectShapes(Child(Child(document.document_element(), "cSld"), "spTree"), slide, notes);
  return Status::Ok();
}

}  // namespace

Result<std::string> ReadDocxText(std::string bytes, const ZipLimits& limits) {
  auto package = CPackage::Open(std::move(bytes), limits);
  if (!package.ok()) return package.status();
  pugi::xml_document document;
  auto rels = package->ParseMainPart("document", "a Word document", document);
  if (!rels.ok()) return rels.status();
  std::vector<std::string> lines;
  EmitBlocks(Child(document.document_element(), "body"), lines);

  // The body comes first, then every footnotes part, then every endnotes part; the outer loop
  // fixes that order of kinds.
  for (std::string_view kind : {"footnotes", "endnotes"}) {
    for (const auto& rel : *rels) {
      if (rel.type != kind) continue;
      pugi::xml_document notes;
      Status status = package->Parse(rel.target, notes);
      if (!status.ok()) return status;
      for (pugi::xml_node note : notes.document_element().children()) {
        std::string_view type = Attribute(note, "type");
        // Separator notes hold the lines that divide notes from the body text, not note text.
        if (type == "separator" || type == "continuationSeparator" ||
            type == "continuationNotice") {
          continue;
        }
        EmitBlocks(note, lines);
      }
    }
  }
  return JoinLines(lines);
}

Result<std::vector<SheetText>> ReadXlsxSheets(std::string bytes, const ZipLimits& limits) {
  auto package = CPackage::Open(std::move(bytes), limits);
  if (!package.ok()) return package.status();
  pugi::xml_document workbook;
  auto rels = package->ParseMainPart("workbook", "an Excel workbook", workbook);
  if (!rels.ok()) return rels.status();

  std::vector<std::string> sharedStrings;
  // Every si gets an entry, even an empty one, so positions match the indices stored in s-type
  // cells.
  for (const auto& rel : *rels) {
    if (rel.type != "sharedStrings") continue;
    pugi::xml_document sst;
    Status status = package->Parse(rel.target, sst);
    if (!status.ok()) return status;
    for (pugi::xml_node item : sst.document_element().children()) {
      if (LocalName(item) != "si") continue;
      sharedStrings.emplace_back();
      AppendStringItem(item, sharedStrings.back());
    }
  }

  // One budget serves all worksheets, so a workbook's total grid size is bounded by maxTotalBytes.
  uint64_t budget = limits.maxTotalBytes;
  std::vector<SheetText> sheets;
  for (pugi::xml_node sheet : Child(workbook.document_element(), "sheets").children()) {
    if (LocalName(sheet) != "sheet") continue;
    // The sheet's prefixed r:id is looked up; a missing relationship or one that is not a
    // worksheet, such as a chart sheet, is skipped.
    const auto* rel = FindRelationship(*rels, Attribute(sheet, "id", true));
    if (rel == nullptr || rel->type != "worksheet") continue;
    auto read = ReadWorksheet(*package, rel->target, std::string(Attribute(sheet, "name")),
                              sharedStrings, budget);
    if (!read.ok()) return read.status();
    sheets.push_back(std::move(*read));
  }
  return sheets;
}

Result<std::vector<SlideText>> ReadPptxSlides(std::string bytes, const ZipLimits& limits) {
  auto package = CPackage::Open(std::move(bytes), limits);
  if (!package.ok()) return package.status();
  pugi::xml_document presentation;
  auto rels = package->ParseMainPart("presentation", "a PowerPoint presentation", presentation);
  if (!rels.ok()) return rels.status();

  std::vector<SlideText> slides;
  // Slides follow sldIdLst order; each slide's notes come from its own notesSlide relationships
  // and are appended after its shapes.
  for (pugi::xml_node id : Child(presentation.document_element(), "sldIdLst").children()) {
    if (LocalName(id) != "sldId") continue;
    const auto* rel = FindRelationship(*rels, Attribute(id, "id", true));
    if (rel == nullptr || rel->type != "slide") continue;
    SlideText slide;
    Status status = ReadSlidePart(*package, rel->target, slide, false);
    if (!status.ok()) return status;
    auto slideRels = package->Relationships(rel->target);
    if (!slideRels.ok()) return slideRels.status();
    for (const auto& noteRel : *slideRels) {
      if (noteRel.type != "notesSlide") continue;
      status = ReadSlidePart(*package, noteRel.target, slide, true);
      if (!status.ok()) return status;
    }
    slides.push_back(std::move(slide));
  }
  return slides;
}

}  // namespace quillory
