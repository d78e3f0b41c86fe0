#pragma once
// Turns an HTML page into what a reader sees: its title and its visible text
// (no markup, no script or style, entities decoded). Written for whatever a
// converter or a user leaves behind, not for valid pages only: unclosed tags,
// stray '<', missing quotes and very deep nesting are read in one forward pass
// with bounded work per byte. Pure functions, safe from any thread.

#include <string>
#include <string_view>

namespace quillory::engine {

struct HtmlText {
  std::string title;  // whitespace collapsed, may be empty
  std::string body;   // words separated by single blanks
};

// The input is UTF-8 (DecodeDeclaredText has run); the output is UTF-8.
HtmlText ExtractHtmlText(std::string_view html);

// The character set named by a <meta charset>, a <meta http-equiv ... content=
// "...; charset=X"> or an XML declaration in the first bytes of the page;
// empty when there is none.
std::string FindDeclaredCharset(std::string_view html);

// True when the bytes begin (after a byte-order mark and blanks) with a tag,
// a comment, a doctype or an XML declaration.
bool BeginsWithMarkup(std::string_view bytes);

}  // namespace quillory::engine
