/*
 * Walks one folder without descending into others and uses error codes, so a failure ends the list
 * early instead of throwing.
 */
#include "dashboard/shell/StyleFiles.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "dashboard/engine/Styles.h"

namespace {

// std::size counts the terminating null, which is not part of the ending.
constexpr int kStyleEndingLength = std::size(kStyleEnding) - 1;

}  // namespace

std::vector<StyleFile> ListStyleFiles(const CString& folder) {
  std::vector<StyleFile> styles;
  std::error_code error;
  std::filesystem::directory_iterator entries(std::filesystem::path(folder.ToUtf8()), error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    // A file that cannot be examined is skipped; the increment that follows sets error anew, so
    // the walk goes on.
    if (!entries->is_regular_file(error)) continue;
    const CString file_name(entries->path().filename().string());
    if (file_name.GetLength() < kStyleEndingLength || file_name.Right(kStyleEndingLength).CompareNoCase(kStyleEnding) != 0) continue;
    // "Blue.DashboardStyle" is listed as "Blue", while path keeps the ending as it is spelled on
    // disk.
    styles.push_back({file_name.Left(file_name.GetLength() - kStyleEndingLength), folder + u"/" + file_name});
  }
  std::stable_sort(styles.begin(), styles.end(),
                   [](const StyleFile& a, const StyleFile& b) { return a.name.CompareNoCase(b.name) < 0; });
  return styles;
}
