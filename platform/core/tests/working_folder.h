#pragma once
// Runs a test from another working folder, as a user starts a program from their own, and goes
// back when the scope ends.
#include <unistd.h>

#include <filesystem>

namespace pelmaris::core::testing {

class WorkingFolder {
 public:
  explicit WorkingFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(before_, ignored);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path before_;
};

}  // namespace pelmaris::core::testing
