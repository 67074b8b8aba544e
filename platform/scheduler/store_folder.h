#pragma once
// The scheduler's store folder, held open while it is used. cron runs the store's scripts as
// the user, so the folder is used only when nobody else can change what is in it: opened
// without following a link, a folder, the user's own and 0700. Every file is then reached
// relative to the held folder, never by its path again, so what was checked is what is used.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/cstring.h"

namespace pelmaris::scheduler {

class StoreFolder {
 public:
  // The folder, or why it is not used (a text naming it that a user can act on). With create,
  // a missing folder is made (0700, with its missing parents); a folder that exists keeps its
  // mode: one open to others is refused, not silently closed.
  static std::variant<StoreFolder, CString> Open(const CString& path, bool create);

  StoreFolder(StoreFolder&& other) noexcept;
  StoreFolder& operator=(StoreFolder&& other) noexcept;
  StoreFolder(const StoreFolder&) = delete;
  StoreFolder& operator=(const StoreFolder&) = delete;
  ~StoreFolder();

  const CString& Path() const { return path_; }
  // The descriptor of the folder, for files opened relative to it.
  int Descriptor() const { return fd_; }

  // The bytes of a plain file in the folder, never read through a link; nothing when missing.
  std::optional<std::string> Read(const std::string& name) const;
  // Whether the file is a plain file of the user's own, 0600, with no other name anywhere, and
  // holds exactly these bytes: only such a file is left as it is.
  bool Holds(const std::string& name, const std::string& bytes) const;
  // Writes the file whole under a new name and renames it over the old one (0600): a link or a
  // file someone else placed under the name is replaced, never written through. Throws
  // CFileException on failure.
  void Write(const std::string& name, const std::string& bytes) const;
  void Remove(const std::string& name) const;
  // The names of the folder's entries.
  std::vector<std::string> Names() const;

 private:
  StoreFolder(CString path, int fd) : path_(std::move(path)), fd_(fd) {}
  CString path_;
  int fd_ = -1;
};

}  // namespace pelmaris::scheduler
