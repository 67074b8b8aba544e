#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "browser/views/TopTenDlg.h"
#include "browser/views/ui/DialogWindows.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

namespace {

class CTopTenDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CTopTenDlgWindow(wxWindow* parent, CTopTenDlg& logic)
      : DialogWindow(parent, logic, "Filter"), m_logic(logic) {
    m_wndFunction = new wxChoice(this, CTopTenDlg::IDC_FUNCTION);
    for (const CString& function : CTopTenDlg::GetFunctions()) m_wndFunction->Append(pelmaris::ui::ToWx(function));
    m_wndValue = new wxTextCtrl(this, CTopTenDlg::IDC_VALUE, wxString(), wxDefaultPosition, wxSize(100, -1));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_wndFunction, 1, wxRIGHT | wxALIGN_CENTER_VERTICAL, 8);
    row->Add(m_wndValue, 0, wxALIGN_CENTER_VERTICAL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(row, 0, wxALL | wxEXPAND, 12);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }

 private:
  void TransferIn() override {
    m_wndFunction->SetSelection(m_logic.GetInitialSelection());
    m_wndValue->ChangeValue(pelmaris::ui::ToWx(m_logic.GetShownValue()));
  }
  void TransferOut() override {
    const int selected = m_wndFunction->GetSelection();
    m_logic.m_strFunction = selected == wxNOT_FOUND ? CString() : CTopTenDlg::GetFunctions()[selected];
    m_logic.m_strValue = CString(m_wndValue->GetValue().utf8_string());
  }

  CTopTenDlg& m_logic;
  wxChoice* m_wndFunction;
  wxTextCtrl* m_wndValue;
};

}  // namespace

void RegisterTopTenWindow() {
  pelmaris::ui::RegisterDialogWindow<CTopTenDlg, CTopTenDlgWindow>();
}
