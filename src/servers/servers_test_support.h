#pragma once
// Test helpers for the format readers and servers: the committed fixtures
// and ZIP packages built on the spot.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

// tests/data/convert/<name> in the source tree (QUILLORY_SOURCE_DIR).
std::string FixturePath(const std::string& name);
std::string ReadFixture(const std::string& name);

// A ZIP archive holding the parts (name, contents), deflated.
std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& parts);

// A .docx whose word/document.xml inflates to `inflatedBytes` zero bytes
// from a few hundred kilobytes, built without compressing them all. A
// non-zero declaredBytes is written into the headers instead of the truth.
std::string MakeZipBomb(uint64_t inflatedBytes, uint32_t declaredBytes = 0);

// The smallest .docx around a document.xml body (the w:body's inner XML).
std::string MakeDocx(const std::string& bodyXml,
                     std::vector<std::pair<std::string, std::string>> extraParts = {},
                     const std::string& documentRels = "");

}  // namespace quillory
