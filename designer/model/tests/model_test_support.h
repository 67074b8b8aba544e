#pragma once
// Shared by the model's tests: a temporary folder, files in it, and the headless UI's messages.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/archive.h"
#include "platform/core/cstring.h"
#include "platform/core/file.h"
#include "platform/core/ui_services.h"
#include "platform/core/tests/message_texts.h"

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "model_test_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& Path() const { return path_; }
  CString File(const std::string& name) const { return CString((path_ / name).string()); }
  CString Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return File(name);
  }

 private:
  std::filesystem::path path_;
};

// Points the product folders (XDG_DATA_HOME) into a temporary folder for one test.
class ScopedDataHome {
 public:
  ScopedDataHome() { ::setenv("XDG_DATA_HOME", folder_.Path().c_str(), 1); }
  const TempFolder& Folder() const { return folder_; }

 private:
  TempFolder folder_;
};

// Messages are checked through TakeMessages; the log would only clutter the test output.
inline const bool kQuietHeadlessUi = [] {
  pelmaris::core::GetHeadlessUiServices().SetLogSink([](std::string_view) {});
  return true;
}();

inline std::vector<CString> TakeMessages() {
  return pelmaris::testing::TakeMessageTexts(pelmaris::core::GetHeadlessUiServices());
}

// Writes through a store archive into memory and returns the bytes.
template <class Writer>
std::vector<uint8_t> StoreToBytes(Writer write) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  write(ar);
  ar.Close();
  return file.Bytes();
}

inline void PrintTo(const CString& text, std::ostream* os) { *os << text.ToUtf8(); }
