#include "search/index_list.h"

#include <filesystem>
#include <pugixml.hpp>
#include <set>
#include <string_view>

#include "platform/command_line.h"
#include "platform/file_system.h"

namespace quillory {

namespace {

// A list names a handful of indexes; a file beyond this is not one, and
// reading it whole would only cost memory.
constexpr uint64_t kMaxIndexListBytes = 64ull << 20;

// pugixml is lenient where the XML rules are not: read as a fragment it
// accepts no or several root elements, text beside the root element, and
// it accepts repeated attribute names. Such
// a file is ill-formed and gives an empty list.
bool IsWellFormedTree(pugi::xml_document& document) {
  int elements = 0;
  for (pugi::xml_node child : document.children()) {
    switch (child.type()) {
      case pugi::node_element:
        ++elements;
        break;
      case pugi::node_pcdata:
      case pugi::node_cdata:
        return false;
      default:
        break;
    }
  }
  if (elements != 1) return false;

  struct DuplicateAttributeFinder : pugi::xml_tree_walker {
    bool found = false;
    bool for_each(pugi::xml_node& node) override {
      if (node.type() != pugi::node_element || !node.first_attribute()) return true;
      std::set<std::string_view> names;
      for (pugi::xml_attribute attribute : node.attributes()) {
        if (!names.insert(attribute.name()).second) {
          found = true;
          return false;
        }
      }
      return true;
    }
  } finder;
  // The walk is iterative in pugixml, so a deeply nested file costs no stack.
  document.traverse(finder);
  return !finder.found;
}

}  // namespace

std::string GetIndexListPath(const std::string& dataRoot) {
  return dataRoot + "Quillory" + "/res/indices.xml";
}

bool LoadIndexList(const std::string& path, std::vector<std::string>& names,
                   std::vector<std::string>& folders) {
  names.clear();
  folders.clear();

  // Only a regular file is read: a FIFO or a device at that path would block
  // or never end.
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::is_regular_file(status)) return false;
  std::optional<std::string> data = ReadWholeFile(path, kMaxIndexListBytes + 1);
  if (!data || data->size() > kMaxIndexListBytes) return false;

  // Comments and processing instructions must be seen, since they end the
  // reading. Entities other than the five predefined ones and character
  // references are never expanded. As a fragment, text beside the root
  // element is kept as a node, so IsWellFormedTree can refuse it.
  constexpr unsigned kOptions =
      pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_fragment;
  pugi::xml_document document;
  pugi::xml_parse_result parsed =
      document.load_buffer_inplace(data->data(), data->size(), kOptions, pugi::encoding_auto);
  if (!parsed || !IsWellFormedTree(document)) return false;
  pugi::xml_node root = document.document_element();
  if (!root) return false;

  for (pugi::xml_node entry : root.children()) {
    // Only elements carry attributes; any other node ends the reading.
    if (entry.type() != pugi::node_element) return false;
    std::string name;
    std::string folder;
    int position = 0;
    for (pugi::xml_attribute attribute : entry.attributes()) {
      if (position == 0) {
        name = attribute.value();
      } else if (position == 1) {
        folder = attribute.value();
      } else {
        return false;  // a third attribute: this entry is not added
      }
      ++position;
    }
    names.push_back(std::move(name));
    folders.push_back(std::move(folder));
  }
  return true;
}

bool IsLocalIndexName(const std::string& name) { return ToLower(name) == "local"; }

bool IndexListIncludesLocalIndex(const std::vector<std::string>& names) {
  if (names.empty()) return true;
  for (const std::string& name : names) {
    if (IsLocalIndexName(name)) return true;
  }
  return false;
}

}  // namespace quillory
