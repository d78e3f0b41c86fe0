#include "engine/index_layout.h"

#include <cstdio>

namespace quillory::engine {

namespace {

// Xapian refuses terms longer than 245 bytes.
constexpr size_t kLongestTerm = 240;

uint64_t Fnv1a(std::string_view text, uint64_t seed) {
  uint64_t hash = 0xcbf29ce484222325ULL ^ seed;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

uint64_t Mix(std::string_view text) {
  // A second, unrelated hash (multiply-rotate over 8-byte words) so a
  // collision needs both to collide at once.
  uint64_t hash = 0x9E3779B97F4A7C15ULL ^ text.size();
  for (char c : text) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 0xff51afd7ed558ccdULL;
    hash = (hash << 31) | (hash >> 33);
  }
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53ULL;
  hash ^= hash >> 33;
  return hash;
}

}  // namespace

std::string TermKey(std::string_view prefix, std::string_view value) {
  if (prefix.size() + value.size() <= kLongestTerm) {
    std::string term(prefix);
    term.append(value);
    return term;
  }
  char hashes[40];
  std::snprintf(hashes, sizeof hashes, "#%016llx%016llx",
                static_cast<unsigned long long>(Fnv1a(value, 0)),
                static_cast<unsigned long long>(Mix(value)));
  std::string term(prefix);
  term.append(value.substr(0, kLongestTerm - prefix.size() - 33));
  term.append(hashes);
  return term;
}

}  // namespace quillory::engine
