/*
 * Lets the user pick a ranking function and its number, and checks the number before it can reach
 * a query. RunTopTenDialog presets the fields and copies them back only on OK. The value is stored
 * with a point; GetShownValue turns it into the locale's form and OnOK turns it back.
 */
#include "browser/views/TopTenDlg.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "platform/core/locale.h"
#include "platform/core/ui_services.h"

const std::vector<CString>& CTopTenDlg::GetFunctions() {
  static const std::vector<CString> functions = {u"BottomCount", u"BottomPercent", u"BottomSum",
                                                 u"TopCount",    u"TopPercent",    u"TopSum"};
  return functions;
}

int CTopTenDlg::GetInitialSelection() const {
  const std::vector<CString>& functions = GetFunctions();
  for (size_t function_idx = 0; function_idx < functions.size(); ++function_idx) {
    const CString& choice = functions[function_idx];
    // Only as many characters as the preset has are compared, so "top" selects TopCount, index 3.
    if (choice.Left(m_strFunction.GetLength()).CompareNoCase(m_strFunction) == 0) return static_cast<int>(function_idx);
  }
  return -1;
}

CString CTopTenDlg::GetShownValue() const {
  CString shown = m_strValue;
  shown.Replace(u".", pelmaris::core::Locale::Current().decimal_symbol);
  return shown;
}

// The argument goes into the query text, so only a plain number passes, and it goes there
// with a point whatever the user's decimal symbol.
bool CTopTenDlg::OnOK() {
  CString value = m_strValue;
  value.Trim();
  value.Replace(pelmaris::core::Locale::Current().decimal_symbol, u".");
  const std::string text = value.ToUtf8();
  double number = -1;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number, std::chars_format::fixed);
  // The parse must use up the whole text, which refuses "1.2.3" and "1e5". The character check
  // also refuses "inf" and "nan", which from_chars accepts.
  const bool plain = !text.empty() && parsed.ec == std::errc() && parsed.ptr == text.data() + text.size() &&
                     text.find_first_not_of("0123456789.") == std::string::npos;
  if (!plain || !std::isfinite(number) || number < 0) {
    AfxMessageBox(u"Please enter a number.", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  m_strValue = value;
  return true;
}

bool RunTopTenDialog(CString& function, CString& argument) {
  CTopTenDlg dialog;
  dialog.m_strFunction = function;
  dialog.m_strValue = argument;
  if (RunModal(dialog) != IDOK) return false;
  function = dialog.m_strFunction;
  argument = dialog.m_strValue;
  return true;
}
