// Fuzz target of the ".dashboard" loader: any bytes either load or end in the archive's or the
// load's own exception, leaving an empty document. Built with clang as a libFuzzer program;
// otherwise it replays the files named on its command line.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "dashboard/engine/DashboardDoc.h"
#include "platform/core/file.h"

namespace {

CDashboardDoc& Document() {
  // The document's private folder goes to a scratch home, made once.
  static CDashboardDoc* document = [] {
    ::setenv("XDG_DATA_HOME", (std::filesystem::temp_directory_path() / "pelmaris-dashboard-fuzz").c_str(), 1);
    return new CDashboardDoc();
  }();
  return *document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CDashboardDoc& document = Document();
  document.DeleteContents();
  CMemFile file(std::vector<std::uint8_t>(data, data + size));
  try {
    CArchive ar(&file, CArchive::load);
    document.Serialize(ar);
  } catch (const CException&) {
    document.DeleteContents();  // what the platform's open does with a file it cannot read
  }
  return 0;
}

#ifndef PELMARIS_LIBFUZZER
int main(int argc, char** argv) {
  for (int arg = 1; arg < argc; ++arg) {
    std::ifstream in(argv[arg], std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  return 0;
}
#endif
