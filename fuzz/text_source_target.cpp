#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "fuzz/fuzz_targets.h"
#include "platform/core/exceptions.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace pelmaris::fuzz {
namespace {

void WriteFile(const std::filesystem::path& path, Input bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Everything before the first NUL byte is schema.ini, the rest data.csv; every field of every
// row is read.
void FuzzTextSource(Input input) {
  static const auto folder =
      std::filesystem::temp_directory_path() / ("pelmaris_fuzz_text_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::size_t split = 0;
  while (split < input.size() && input[split] != 0) ++split;
  WriteFile(folder / "schema.ini", input.first(split));
  WriteFile(folder / "data.csv", split < input.size() ? input.subspan(split + 1) : Input{});
  try {
    data::Connection connection;
    connection.Open(CString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.string() +
                            "/;Extended Properties=text"));
    auto rows = connection.Execute(u"SELECT * FROM [data.csv]");
    for (; !rows->IsEOF(); rows->MoveNext()) {
      for (int field_idx = 0; field_idx < rows->FieldCount(); ++field_idx) rows->GetField(field_idx).Value();
    }
  } catch (const _com_error&) {
    // A schema or data file the provider refuses, with its message.
  }
  std::filesystem::remove_all(folder);
}

}  // namespace pelmaris::fuzz
