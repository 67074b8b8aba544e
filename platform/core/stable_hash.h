#pragma once
// A hash of bytes that every process and every build works out alike (FNV-1a, 64 bits), unlike
// std::hash: for names that several programs, or several runs, must find.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace pelmaris::core {

inline std::uint64_t StableHash(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// The hash as 16 hexadecimal digits.
inline std::string StableHashHex(std::string_view bytes) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(StableHash(bytes)));
  return text;
}

}  // namespace pelmaris::core
