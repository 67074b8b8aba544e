#include "task/CEveryweekDlg.h"

CEveryweekDlg::CEveryweekDlg(std::uint16_t days) : CDialogLogic(IDD), m_days(days) {
  for (int day_idx = 0; day_idx < 7; ++day_idx) m_bDays[static_cast<std::size_t>(day_idx)] = (days >> day_idx) & 1;
}

bool CEveryweekDlg::OnOK() {
  m_days = 0;
  for (int day_idx = 0; day_idx < 7; ++day_idx) {
    if (m_bDays[static_cast<std::size_t>(day_idx)]) m_days |= static_cast<std::uint16_t>(1u << day_idx);
  }
  return true;
}
