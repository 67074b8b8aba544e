#pragma once
// Scripting.FileSystemObject with its File, Folder, Files and Folders objects. Paths may use
// "\" as well as "/" between names, so scripts written for other systems run.
#include <filesystem>
#include <string>

#include "platform/core/dispatch.h"

namespace pelmaris::script {

// The path a script names, its "\" read as core::FileSystemPath reads them.
std::filesystem::path ScriptPath(const CString& text);

class FileSystemObject : public core::DispatchObject<FileSystemObject> {
 public:
  static const core::MemberTable<FileSystemObject>& Members();
  CString TypeName() const override { return u"FileSystemObject"; }
};

class FileObject : public core::DispatchObject<FileObject> {
 public:
  explicit FileObject(std::filesystem::path path) : path_(std::move(path)) {}
  static const core::MemberTable<FileObject>& Members();
  CString TypeName() const override { return u"File"; }

 private:
  std::filesystem::path path_;
};

class FolderObject : public core::DispatchObject<FolderObject> {
 public:
  explicit FolderObject(std::filesystem::path path) : path_(std::move(path)) {}
  static const core::MemberTable<FolderObject>& Members();
  CString TypeName() const override { return u"Folder"; }

 private:
  std::filesystem::path path_;
};

// Files or SubFolders of a folder, read when the collection is made.
class FileCollection : public core::DispatchObject<FileCollection> {
 public:
  FileCollection(const std::filesystem::path& folder, bool folders);
  static const core::MemberTable<FileCollection>& Members();
  CString TypeName() const override { return folders_ ? u"Folders" : u"Files"; }
  std::unique_ptr<core::Enumerator> NewEnum() override;

 private:
  core::Variant Make(const std::filesystem::path& path) const;
  bool folders_;
  std::filesystem::path folder_;
  std::vector<std::filesystem::path> items_;
};

}  // namespace pelmaris::script
