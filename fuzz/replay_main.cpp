// Runs every file of each target's corpus folder through that target, so that an input that
// once crashed stays a test: usage fuzz_replay <corpus folder>.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "fuzz/fuzz_targets.h"

namespace {

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_replay <corpus folder>\n";
    return 2;
  }
  const std::filesystem::path corpus = argv[1];
  int replayed = 0;
  for (const auto& target : pelmaris::fuzz::kTargets) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(corpus / target.name)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
      std::cerr << "no seed in " << (corpus / target.name) << "\n";
      return 1;
    }
    for (const auto& file : files) {
      std::cout << target.name << ": " << file.filename().string() << std::endl;  // names the culprit of a crash
      const auto bytes = ReadAll(file);
      target.run(pelmaris::fuzz::Input(bytes.data(), bytes.size()));
      ++replayed;
    }
  }
  std::cout << replayed << " inputs replayed\n";
  return 0;
}
