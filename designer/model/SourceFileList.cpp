#include "designer/model/SourceFileList.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

CString Folded(const CString& text) {
  CString folded = text;
  folded.MakeLower();
  return folded;
}

bool Matches(const std::u16string& pattern, size_t p, const std::u16string& name, size_t n) {
  while (p < pattern.size()) {
    if (pattern[p] == u'*') {
      for (size_t rest = n; rest <= name.size(); ++rest) {
        if (Matches(pattern, p + 1, name, rest)) return true;
      }
      return false;
    }
    if (n >= name.size() || (pattern[p] != u'?' && pattern[p] != name[n])) return false;
    ++p;
    ++n;
  }
  return n == name.size();
}

}  // namespace

bool MatchesFilePattern(const CString& pattern, const CString& name) {
  return Matches(Folded(pattern).Str(), 0, Folded(name).Str(), 0);
}

bool IsFilePattern(const CString& entry) { return entry.Mid(entry.ReverseFind(u'/') + 1).FindOneOf(u"*?") >= 0; }

CStringArray FindMatchingFiles(const CString& entry) {
  const int slash = entry.ReverseFind(u'/');
  const CString folder = slash >= 0 ? entry.Left(slash + 1) : CString();
  const CString pattern = entry.Mid(slash + 1);
  std::vector<CString> names;
  std::error_code error;
  const std::filesystem::path path(folder.IsEmpty() ? std::string(".") : folder.ToUtf8());
  for (const auto& item : std::filesystem::directory_iterator(path, error)) {
    if (!item.is_regular_file(error)) continue;
    const CString name(item.path().filename().string());
    if (MatchesFilePattern(pattern, name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
  CStringArray files;
  for (const CString& name : names) files.Add(folder + name);
  return files;
}

CStringArray ExpandSourceFileList(const CStringArray& entries) {
  CStringArray files;
  for (const CString& entry : entries) {
    if (!IsFilePattern(entry)) {
      files.Add(entry);
      continue;
    }
    for (const CString& file : FindMatchingFiles(entry)) files.Add(file);
  }
  return files;
}
