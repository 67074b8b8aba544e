#include "designer/sources/TextFileSearch.h"

#include <algorithm>
#include <filesystem>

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

bool CTextFileSearch::FindFirst() {
  CloseFind();
  if (m_files.IsEmpty()) return false;
  const CString& entry = m_files[0];
  const int slash = entry.ReverseFind(u'/');
  m_strFolder = slash >= 0 ? entry.Left(slash + 1) : CString();
  const CString pattern = entry.Mid(slash + 1);
  std::error_code error;
  const std::filesystem::path folder(m_strFolder.IsEmpty() ? std::string(".") : m_strFolder.ToUtf8());
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    if (!item.is_regular_file(error)) continue;
    const CString name(item.path().filename().string());
    if (MatchesFilePattern(pattern, name)) m_found.push_back(name);
  }
  std::sort(m_found.begin(), m_found.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
  return FindNext();
}

bool CTextFileSearch::FindNext() {
  if (m_nNext >= m_found.size()) return false;
  m_strCurrent = m_found[m_nNext++];
  return true;
}

CString CTextFileSearch::GetCurrentPath() const { return m_strFolder + m_strCurrent; }

void CTextFileSearch::CloseFind() {
  m_found.clear();
  m_nNext = 0;
  m_strCurrent.Empty();
}
