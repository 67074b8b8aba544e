/*
 * Collects all matches of the first list entry at once: FindFirst stores folder and names,
 * FindNext steps through the names, and GetCurrentPath joins the two.
 */
#include "designer/sources/TextFileSearch.h"

bool CTextFileSearch::FindFirst() {
  CloseFind();
  if (m_files.IsEmpty()) return false;
  const CString& entry = m_files[0];
  const int slash = entry.ReverseFind(u'/');
  m_strFolder = slash >= 0 ? entry.Left(slash + 1) : CString();
  // The folder is cut off by length: "data/" has 5 characters, so "data/a.txt" is kept as "a.txt".
  for (const CString& file : FindMatchingFiles(entry)) m_found.push_back(file.Mid(m_strFolder.GetLength()));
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
