#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The whole of a file, as bytes; empty when there is none.
inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
