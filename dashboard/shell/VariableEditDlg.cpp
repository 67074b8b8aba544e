/*
 * Moves a variable's fields through an editing dialog and checks them before OK is accepted.
 * FillFrom loads the fields and CopyTo writes them back; the shared Preview sends the same CopyTo
 * into a temporary CVariable, so a field left out of CopyTo is missing from both the preview and
 * the stored variable. Each OnOK calls CheckName first, which reads the caller's variable array by
 * reference, so that array must outlive the dialog.
 */
#include "dashboard/shell/VariableEditDlg.h"

#include "dashboard/shell/RegistryDlg.h"
#include "platform/core/ui_services.h"

namespace {

CStringArray MakeArray(std::initializer_list<const char16_t*> texts) {
  CStringArray array;
  for (const char16_t* text : texts) array.Add(text);
  return array;
}

}  // namespace

CVariableEditDlg::CVariableEditDlg(UINT dialog_id, const COwningArray<CVariable>& variables, bool modify)
    : CDialogLogic(dialog_id), m_arrVariables(variables), m_bModify(modify) {}

bool CVariableEditDlg::CheckName(const char16_t* empty_message) const {
  if (m_strName.IsEmpty()) {
    AfxMessageBox(empty_message);
    return false;
  }
  // A variable being modified is already in m_arrVariables and would match its own name, so the
  // search below is for new ones: "total" is refused when "Total" exists.
  if (m_bModify) return true;
  for (const auto& variable : m_arrVariables) {
    if (variable->m_strName.CompareNoCase(m_strName) == 0) {
      AfxMessageBox(u"This variable name already exists.");
      return false;
    }
  }
  return true;
}

void CVariableEditDlg::OnPreview() {
  CVariable variable;
  // CopyTo leaves m_nKind alone, so the kind is set here, before Evaluate. CheckName is not
  // called, so a preview works without a name.
  variable.m_nKind = GetKind();
  CopyTo(variable);
  variable.Evaluate();
  AfxMessageBox(variable.m_strValue, MB_ICONINFORMATION);
}

CVariableDlg::CVariableDlg(const COwningArray<CVariable>& variables, bool modify) : CVariableEditDlg(IDD, variables, modify) {}

// Called in modify mode only; a new variable starts from the field defaults in the header.
void CVariableDlg::FillFrom(const CVariable& variable) {
  m_strName = variable.m_strName;
  m_strCode = variable.m_strCode;
}

void CVariableDlg::CopyTo(CVariable& variable) const {
  variable.m_strName = m_strName;
  variable.m_strCode = m_strCode;
}

// The name's message comes before the code's. The code is only checked for being non-empty; it is
// not run here.
bool CVariableDlg::OnOK() {
  if (!CheckName(u"Please enter a valid name for this variable.")) return false;
  if (!m_strCode.IsEmpty()) return true;
  AfxMessageBox(u"Please enter vbscript code for this variable.");
  return false;
}

const std::vector<CVariableDateDlg::FormatCode>& CVariableDateDlg::GetFormatCodes() {
  // Built on the first call and kept for the program's run, so the returned reference stays valid.
  static const std::vector<FormatCode> codes = {
      {33013, u"%d - Day of Month (01 through 31)", u"%d"},
      {33017, u"%m - Month (01 through 12)", u"%m"},
      {33020, u"%Y - Year with century", u"%Y"},
      {33023, u"%U - Week of year with Sunday as first day of week (00 \u2013 53)", u"%U"},
      {33025, u"%W - Week of year with Monday as first day of week (00 \u2013 53)", u"%W"},
      {33028, u"%w - Weekday (0 \u2013 6; Sunday is 0)", u"%w"},
  };
  return codes;
}

const CStringArray& CVariableDateDlg::GetReferenceDates() {
  static const CStringArray dates = MakeArray({u"Today", u"Last Monday", u"First day of month", u"Last day of month",
                                               u"First day of year", u"Last day of year"});
  return dates;
}

const CStringArray& CVariableDateDlg::GetUnits() {
  static const CStringArray units = MakeArray({u"Days", u"Months", u"Years"});
  return units;
}

CVariableDateDlg::CVariableDateDlg(const COwningArray<CVariable>& variables, bool modify)
    : CVariableEditDlg(IDD, variables, modify) {}

void CVariableDateDlg::FillFrom(const CVariable& variable) {
  m_strName = variable.m_strName;
  m_strReferenceDate = variable.m_strReferenceDate;
  m_nOffset = variable.m_nOffset;
  m_strOffsetUnit = variable.m_strOffsetUnit;
  m_strDateFormat = variable.m_strDateFormat;
}

void CVariableDateDlg::CopyTo(CVariable& variable) const {
  variable.m_strName = m_strName;
  variable.m_strReferenceDate = m_strReferenceDate;
  variable.m_nOffset = m_nOffset;
  variable.m_strOffsetUnit = m_strOffsetUnit;
  variable.m_strDateFormat = m_strDateFormat;
}

// Only the name can refuse OK; in new mode the other fields start as Today, 0, Days and %Y-%m-%d.
bool CVariableDateDlg::OnOK() { return CheckName(u"Please enter a name for this variable."); }

CVariableRegistryDlg::CVariableRegistryDlg(const COwningArray<CVariable>& variables, bool modify)
    : CVariableEditDlg(IDD, variables, modify) {}

void CVariableRegistryDlg::FillFrom(const CVariable& variable) {
  m_strName = variable.m_strName;
  m_strRegistryPath = variable.m_strRegistryPath;
}

void CVariableRegistryDlg::CopyTo(CVariable& variable) const {
  variable.m_strName = m_strName;
  variable.m_strRegistryPath = m_strRegistryPath;
}

void CVariableRegistryDlg::OnPreview() {
  // An empty path stops here, before a temporary variable is made and evaluated.
  if (m_strRegistryPath.IsEmpty()) {
    AfxMessageBox(u"Please enter a valid registry path.");
    return;
  }
  CVariableEditDlg::OnPreview();
}

bool CVariableRegistryDlg::OnOK() {
  if (!CheckName(u"Please enter a valid name for this variable.")) return false;
  if (!m_strRegistryPath.IsEmpty()) return true;
  AfxMessageBox(u"Please enter a valid registry path.");
  return false;
}

// Changes the dialog's field only; the variable itself gets the path through CopyTo after OK.
void CVariableRegistryDlg::OnBrowse() {
  CRegistryDlg dialog;
  // OK with no key chosen keeps the path the variable has.
  if (RunModal(dialog) == IDOK && !dialog.m_strPath.IsEmpty()) m_strRegistryPath = dialog.m_strPath;
}
