#include "designer/textfiles/TextFilePage3.h"

#include <algorithm>

#include "designer/textfiles/TextFileSheet.h"
#include "platform/core/exceptions.h"

void CTextFilePage3::Fill() {
  m_lines.clear();
  try {
    m_sheet.ReadPreview([&](int, const CString& line) {
      if (line.IsEmpty()) return;
      m_lines.push_back(line);
      m_nMaxLineChars = std::max(m_nMaxLineChars, line.GetLength());
    });
  } catch (const CUserException&) {
    // The user was told which file could not be opened; the editor keeps what it read.
  }
}
