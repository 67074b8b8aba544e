/*
 * Converts between an 8-character date code and the controls that edit it. The constructor splits
 * the code into mode, base, unit and offset, or into a fixed date; OnOK puts it together again.
 * m_code is replaced only once every check has passed, so a refused OK keeps the old code.
 */
#include "designer/shell/FixedMoveableDateDlg.h"

#include <climits>
#include <cstdlib>
#include <optional>

#include "designer/model/MoveableDate.h"
#include "platform/core/ui_services.h"

namespace {

// An integer as an edit's integer check takes it: blanks around, an optional sign, digits.
std::optional<int> ParseInteger(const CString& text) {
  CString trimmed = text;
  trimmed.Trim();
  int position = trimmed.GetLength() > 0 && (trimmed[0] == u'-' || trimmed[0] == u'+') ? 1 : 0;
  // Refuses blank text and a lone sign, and so guarantees that trimmed[0] exists below.
  if (position == trimmed.GetLength()) return std::nullopt;
  long long value = 0;
  for (; position < trimmed.GetLength(); ++position) {
    const char16_t ch = trimmed[position];
    if (ch < u'0' || ch > u'9') return std::nullopt;
    value = value * 10 + (ch - u'0');
    // Tested after each digit, so the long long cannot overflow however long the text is. The
    // limit also holds for negative numbers, so -2147483648 is refused.
    if (value > INT_MAX) return std::nullopt;
  }
  return trimmed[0] == u'-' ? -static_cast<int>(value) : static_cast<int>(value);
}

}  // namespace

CFixedMoveableDateDlg::CFixedMoveableDateDlg(const CString& code)
    : CDialogLogic(IDD), m_code(GetDateTextOrToday(code)), m_date(COleDateTime::GetCurrentTime()) {
  m_strCaption = u"Fixed date or Moveable date";
  // A leading capital letter marks a moveable date. The first two letters count from 'A', so "AB"
  // is base 0 and unit 1.
  if (!m_code.IsEmpty() && m_code[0] >= u'A' && m_code[0] <= u'Z') {
    m_mode = 1;
    m_base = m_code[0] - u'A';
    m_unit = m_code.GetLength() > 1 ? m_code[1] - u'A' : 0;
    m_offset = GetMoveableDateOffset(m_code);
    m_offsetText.Format(u"%d", m_offset);
    return;
  }
  // A code that names no date opens on today.
  const COleDateTime named = EvaluateMoveableDate(m_code);
  if (named.GetStatus() == COleDateTime::valid) m_date = named;
}

bool CFixedMoveableDateDlg::OnInitDialog() {
  UpdateEnabling();
  return true;
}

void CFixedMoveableDateDlg::UpdateEnabling() {
  EnableControl(IDC_DATE, m_mode == 0);
  for (const int id : {IDC_BASE, IDC_UNIT, IDC_OFFSET, IDC_OFFSET_SPIN, IDC_SIGN}) EnableControl(id, m_mode == 1);
}

bool CFixedMoveableDateDlg::OnOK() {
  // The offset is parsed in both modes, so text that is no integer blocks OK for a fixed date too.
  const auto offset = ParseInteger(m_offsetText);
  if (!offset) {
    AfxMessageBox(u"Enter an integer.");
    return false;
  }
  m_offset = *offset;
  CString code;
  if (m_mode == 0) {
    code = FormatDateYmd(m_date);
  } else if (m_mode == 1) {
    // Base 0, unit 1 and offset -30 give "ABM0001E": two letters, M for minus, and 30 as five
    // hexadecimal digits.
    code.Format(u"%c%c%c%05X", static_cast<char16_t>(u'A' + m_base), static_cast<char16_t>(u'A' + m_unit),
                m_offset < 0 ? u'M' : u'P', static_cast<unsigned>(std::abs(static_cast<long long>(m_offset))));
  } else {
    AfxMessageBox(u"Please select a fixed date or a moveable date");
    return false;
  }
  // %05X sets only a minimum width: an offset beyond 1048575 (FFFFF) needs six digits, which makes
  // nine characters and is refused here.
  if (code.GetLength() != 8) {
    AfxMessageBox(u"Invalid date.");
    return false;
  }
  m_code = code;
  return true;
}
