// The date criterion's window: operator and the two bounds, each with its "..." button.
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "designer/shell/FilterDateDlg.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "designer/shell/ui/DialogControls.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

namespace {

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

// The bounds are edited through the logic: each "..." button calls it, and the texts it keeps are
// written into read-only fields. The operator is the one value that the window hands back.
class CFilterDateDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CFilterDateDlgWindow(wxWindow* parent, CFilterDateDlg& logic)
      : DialogWindow(parent, logic, "Filter Criteria - Date Field"), logic_(logic) {
    field_ = new wxTextCtrl(this, CFilterDateDlg::IDC_FIELD, "", wxDefaultPosition, wxSize(420, -1), wxTE_READONLY);
    operator_ = new wxChoice(this, CFilterDateDlg::IDC_OPERATOR);
    for (const CString& op : CFilterDateDlg::GetOperators()) operator_->Append(ToWx(op));
    operator_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
      // The new choice must be in m_operator before UpdateEnabling runs, or the logic would still
      // hold the previous operator.
      TransferOut();
      CallLogic([this] { logic_.UpdateEnabling(); });
    });
    // Both bounds are read-only and TransferOut does not copy them back; their text comes from
    // m_fromText and m_toText.
    from_ = new wxTextCtrl(this, CFilterDateDlg::IDC_FROM, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    to_ = new wxTextCtrl(this, CFilterDateDlg::IDC_TO, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(designer_ui::LabeledRow(this, "Field:", field_, 80), 0, wxALL | wxEXPAND, 8);
    sizer->Add(designer_ui::LabeledRow(this, "Operator:", operator_, 80), 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    sizer->Add(BoundRow(CFilterDateDlg::IDC_FROM_LABEL, "From:", from_, CFilterDateDlg::IDC_FROM_BUTTON,
                        [this] { logic_.OnLowerBound(); }),
               0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 8);
    sizer->Add(BoundRow(CFilterDateDlg::IDC_TO_LABEL, "Up to:", to_, CFilterDateDlg::IDC_TO_BUTTON,
                        [this] { logic_.OnUpperBound(); }),
               0, wxALL | wxEXPAND, 8);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }

 protected:
  void TransferIn() override {
    // Set here and not in RefreshFromLogic, since the field's name is filled in once while the
    // operator and bounds can change. ChangeValue, unlike SetValue, sends no text event.
    field_->ChangeValue(ToWx(logic_.m_fieldText));
    RefreshFromLogic();
  }
  void TransferOut() override {
    // The operator is exchanged as its text, not as an index. GetString needs a valid row, so an
    // empty choice is caught first and gives an empty string.
    const int selected = operator_->GetSelection();
    logic_.m_operator = selected == wxNOT_FOUND ? CString() : ToCString(operator_->GetString(selected));
  }
  void RefreshFromLogic() override {
    // Looks the row up by its text, so m_operator has to match an entry of GetOperators(). A text
    // that is not found leaves the selection as it was.
    operator_->SetStringSelection(ToWx(logic_.m_operator));
    from_->ChangeValue(ToWx(logic_.m_fromText));
    to_->ChangeValue(ToWx(logic_.m_toText));
  }

 private:
  // Builds one row of label, bound and button. The caller creates the text control, so that it can
  // keep the pointer for RefreshFromLogic; the handler keeps its own copy of edit, which outlives
  // this call.
  wxSizer* BoundRow(int label_id, const char* label, wxTextCtrl* text, int button_id, std::function<void()> edit) {
    auto* button = new wxButton(this, button_id, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    button->Bind(wxEVT_BUTTON, [this, edit](wxCommandEvent&) {
      // Stores the operator before the bound is edited, so that a later RefreshFromLogic, which
      // selects from m_operator, shows the user's choice.
      TransferOut();
      CallLogic(edit);
    });
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The width of 80 matches the one given to LabeledRow, so that the four rows line up.
    row->Add(new wxStaticText(this, label_id, label, wxDefaultPosition, wxSize(80, -1)), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(text, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    row->Add(button, 0, wxALIGN_CENTER_VERTICAL);
    return row;
  }

  CFilterDateDlg& logic_;
  wxTextCtrl* field_;
  wxChoice* operator_;
  wxTextCtrl* from_;
  wxTextCtrl* to_;
};

}  // namespace

void RegisterFilterDateWindow() {
  pelmaris::ui::RegisterDialogWindow<CFilterDateDlg, CFilterDateDlgWindow>();
}
