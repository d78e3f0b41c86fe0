#pragma once
// Native reader of PowerPoint 97-2003 presentations (.ppt): the compound
// file's "PowerPoint Document" stream, followed from the "Current User"
// stream through the user edits and their persist directories to the
// document and its slides, as PowerPoint itself loads it. A slide's text
// comes from the slide list (placeholders: title and body) and from the text
// boxes of its drawing; its notes from the notes page. Text atoms are
// TextCharsAtom (UTF-16LE) and TextBytesAtom (8-bit, Latin-1).
//
// When the edit chain is damaged, every text atom outside the masters is
// taken in stream order, as one slide. Pure, thread-safe.

#include <string_view>
#include <vector>

#include "platform/status.h"
#include "servers/document_text.h"

namespace quillory {

Result<std::vector<SlideText>> ReadPptSlides(std::string_view bytes);

}  // namespace quillory
