#pragma once
// A private home for the engine's tests: XDG folders in a temporary folder, removed afterwards.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "dashboard/engine/FileDependency.h"
#include "dashboard/engine/tests/test_printers.h"
#include "platform/core/cstring.h"

// A publishing run's work done on another thread, as the windowed program does it behind its
// wait dialog.
inline void WorkOnAnotherThread(const CString&, const std::function<void()>& work) { std::async(std::launch::async, work).get(); }

class TempHome {
 public:
  TempHome() {
    char pattern[] = "/tmp/pelmaris-dashboard-XXXXXX";
    path_ = ::mkdtemp(pattern);
    ::setenv("XDG_DATA_HOME", (path_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (path_ / "config").c_str(), 1);
    std::filesystem::create_directories(path_ / "data");
    std::filesystem::create_directories(path_ / "config");
  }
  ~TempHome() { std::filesystem::remove_all(path_); }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  CString File(const std::string& name) const { return CString((path_ / name).string()); }
  const std::filesystem::path& Path() const { return path_; }
  CString Folder() const { return CString(path_.string()); }

 private:
  std::filesystem::path path_;
};

inline std::string ReadBytes(const CString& path) {
  std::ifstream in(path.ToUtf8(), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const CString& path, const std::string& bytes) {
  std::ofstream(path.ToUtf8(), std::ios::binary) << bytes;
}

// An embedded file of the document as the render leaves it, in the embedded files' folder.
template <typename Document>
void EmbedFile(Document& document, const CString& name, const std::string& bytes) {
  auto file = std::make_unique<CFileDependency>();
  file->m_strName = name;
  file->m_data.assign(bytes.begin(), bytes.end());
  file->m_nSize = static_cast<int>(bytes.size());
  document.m_arrFileDependencies.Add(std::move(file));
  std::filesystem::create_directories(document.GetEmbeddedFilesFolder().ToUtf8());
  WriteBytes(document.GetEmbeddedFilesFolder() + u"/" + name, bytes);
}

// The document's rendered files taken as those of folder, as a render there leaves them.
template <typename Document>
void RenderedIn(Document& document, const CString& folder) {
  for (const auto& report : document.m_arrReports) {
    if (!report->m_strImagePath.IsEmpty()) report->m_strImagePath = folder + u"/" + report->m_strImageFileName;
  }
  document.m_strTempFolder = folder;
}

// Every file and folder under a published site's root: its path from root, and its bytes
// ("<folder>" for a folder).
using Tree = std::map<std::string, std::string>;

inline Tree Snapshot(const std::filesystem::path& root) {
  Tree tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    tree[std::filesystem::relative(entry.path(), root).string()] = entry.is_directory() ? "<folder>" : ReadBytes(CString(entry.path().string()));
  }
  return tree;
}

inline std::string Listed(const Tree& tree) {
  std::string out;
  for (const auto& [name, bytes] : tree) out += name + " = " + bytes + "\n";
  return out;
}
