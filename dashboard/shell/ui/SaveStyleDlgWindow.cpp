#include "dashboard/shell/ui/SaveStyleDlgWindow.h"

#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/ui/wx_text.h"

CSaveStyleDlgWindow::CSaveStyleDlgWindow(wxWindow* parent, CSaveStyleDlg& logic)
    : DialogWindow(parent, logic, "Save Style"), m_logic(logic) {
  m_names = new wxComboBox(this, CSaveStyleDlg::IDC_NAMES, wxString(), wxDefaultPosition, wxSize(260, -1), 0, nullptr, wxCB_DROPDOWN);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "Name:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  row->Add(m_names, 1, wxEXPAND);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(row, 0, wxALL | wxEXPAND, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
  m_names->SetFocus();
}

void CSaveStyleDlgWindow::TransferOut() { m_logic.m_strName = pelmaris::ui::ToCString(m_names->GetValue()); }

// The list, already sorted ignoring case, arrives with OnInitDialog; the typed name stays.
void CSaveStyleDlgWindow::RefreshFromLogic() {
  wxArrayString names;
  for (const CString& name : m_logic.m_arrNames) names.Add(pelmaris::ui::ToWx(name));
  if (names == m_names->GetStrings()) return;
  const wxString typed = m_names->GetValue().IsEmpty() ? pelmaris::ui::ToWx(m_logic.m_strName) : m_names->GetValue();
  m_names->Set(names);
  m_names->ChangeValue(typed);
}
