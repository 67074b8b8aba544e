#pragma once
// A fresh folder for one test, removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/cstring.h"
#include "platform/core/text_codec.h"

namespace pelmaris::data::testing {

class TempFolder {
 public:
  TempFolder() : TempFolder(std::filesystem::temp_directory_path()) {}
  explicit TempFolder(const std::filesystem::path& parent) {
    std::string pattern = (parent / "pelmaris-data-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::filesystem::path& path() const { return path_; }
  std::u16string text() const { return path_.u16string(); }

  void WriteBytes(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  // UTF-16LE with a byte-order mark, as the cube script writes its data file.
  void WriteUnicode(const std::string& name, const std::u16string& text) const {
    WriteBytes(name, "\xFF\xFE" + core::Utf16ToUtf16LeBytes(text));
  }

 private:
  std::filesystem::path path_;
};

}  // namespace pelmaris::data::testing
