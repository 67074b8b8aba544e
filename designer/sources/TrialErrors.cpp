#include "designer/sources/TrialErrors.h"

#include "platform/core/ascii.h"

using pelmaris::core::IsAsciiDigit;
using pelmaris::core::IsAsciiLetter;

namespace {

// Beyond ASCII no character can end a statement or a name, so all but controls and blanks
// count as letters.
bool IsWordCharBeyondAscii(char16_t c) {
  return c > 0xA0 && !(c >= 0x2000 && c <= 0x206F) && c != 0x3000 && c != 0xFEFF;
}

}  // namespace

void CTrialErrors::Add(const CString& description) {
  if (m_strText.Find(description) >= 0) return;
  if (!m_strText.IsEmpty()) m_strText += u"\n";
  m_strText += description;
}

CString CTrialErrors::CannotAddMessage(const CString& table_name) const {
  return u"Cannot add table " + table_name + u"\n\n" + m_strText;
}

bool IsPlainIdentifier(const CString& name) {
  for (int char_idx = 0; char_idx < name.GetLength(); ++char_idx) {
    const char16_t c = name.GetAt(char_idx);
    if (c == u'_' || c == u'$' || c == u'#' || c == u'@') continue;
    if (IsAsciiLetter(c) || IsAsciiDigit(c) || IsWordCharBeyondAscii(c)) continue;
    return false;
  }
  return true;
}
