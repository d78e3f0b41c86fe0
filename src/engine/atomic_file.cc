#include "engine/atomic_file.h"

#include <cstdio>
#include <fstream>
#include <random>

namespace quillory::engine {

bool ReplaceFileAtomically(const std::string& path, std::string_view contents) {
  // A name of its own per writer: two indexers finishing together must not
  // write into one temporary file.
  const std::string temporary = path + ".tmp" + std::to_string(std::random_device()());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << contents;
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace quillory::engine
