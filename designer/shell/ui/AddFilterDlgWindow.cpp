// The filter criterion window for text and numeric fields: operator, the one-line or the
// multi-line value edit (swapped by the operator) and "..." for the field's distinct values.
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "designer/shell/AddFilterDlg.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "designer/shell/ui/DialogControls.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

namespace {

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

class CAddFilterDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CAddFilterDlgWindow(wxWindow* parent, CAddFilterDlg& logic) : DialogWindow(parent, logic, "Filter Criteria"), logic_(logic) {
    field_ = new wxTextCtrl(this, CAddFilterDlg::IDC_FIELD, "", wxDefaultPosition, wxSize(360, -1), wxTE_READONLY);
    operator_ = new wxChoice(this, CAddFilterDlg::IDC_OPERATOR);
    for (const CString& op : logic.GetOperatorItems()) operator_->Append(ToWx(op));
    operator_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
      TransferOut();
      CallLogic([this] { logic_.UpdateValueControls(); });
    });
    list_value_ = new wxTextCtrl(this, CAddFilterDlg::IDC_LIST_VALUE, "", wxDefaultPosition, wxSize(-1, 90),
                                 wxTE_MULTILINE | wxVSCROLL);
    single_value_ = new wxTextCtrl(this, CAddFilterDlg::IDC_SINGLE_VALUE);
    auto* distinct = new wxButton(this, CAddFilterDlg::IDC_DISTINCT, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    distinct->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      TransferOut();
      CallLogic([this] { logic_.OnDistinctValues(); });
    });
    auto* edits = new wxBoxSizer(wxVERTICAL);
    edits->Add(list_value_, 1, wxEXPAND);
    edits->Add(single_value_, 0, wxEXPAND);
    auto* value_row = new wxBoxSizer(wxHORIZONTAL);
    value_row->Add(new wxStaticText(this, CAddFilterDlg::IDC_VALUE_LABEL, "Value(s):", wxDefaultPosition, wxSize(80, -1)),
                   0, wxRIGHT, 6);
    value_row->Add(edits, 1, wxEXPAND | wxRIGHT, 4);
    value_row->Add(distinct, 0, wxALIGN_TOP);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(designer_ui::LabeledRow(this, "Field:", field_, 80), 0, wxALL | wxEXPAND, 8);
    sizer->Add(designer_ui::LabeledRow(this, "Operator:", operator_, 80), 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    sizer->Add(value_row, 1, wxALL | wxEXPAND, 8);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizer(sizer);
    // Room for the multi-line edit whichever edit shows first.
    SetMinSize(wxSize(sizer->GetMinSize().GetWidth() + 20, sizer->GetMinSize().GetHeight() + 30));
  }

 protected:
  void TransferIn() override {
    field_->ChangeValue(ToWx(logic_.m_fieldText));
    RefreshFromLogic();
  }
  void TransferOut() override {
    const int selected = operator_->GetSelection();
    logic_.m_operator = selected == wxNOT_FOUND ? CString() : ToCString(operator_->GetString(selected));
    logic_.m_singleValue = ToCString(single_value_->GetValue());
    logic_.m_listValue = designer_ui::FromWxLines(list_value_->GetValue());
  }
  // The value edits too: OnInitDialog fills them from the criterion and the picker from the
  // data; the user's typing reached the logic before each call, so it stays as typed.
  void RefreshFromLogic() override {
    operator_->SetStringSelection(ToWx(logic_.m_operator));
    single_value_->SetEditable(!logic_.IsSingleValueReadOnly());
    ShowValue(*single_value_, ToWx(logic_.m_singleValue));
    ShowValue(*list_value_, designer_ui::ToWxLines(logic_.m_listValue));
  }

 private:
  // Unchanged text is left alone, so that the caret stays where the user put it.
  static void ShowValue(wxTextCtrl& edit, const wxString& value) {
    if (edit.GetValue() != value) edit.ChangeValue(value);
  }

  CAddFilterDlg& logic_;
  wxTextCtrl* field_;
  wxChoice* operator_;
  wxTextCtrl* list_value_;
  wxTextCtrl* single_value_;
};

}  // namespace

void RegisterAddFilterWindow() {
  pelmaris::ui::RegisterDialogWindow<CAddFilterDlg, CAddFilterDlgWindow>();
}
