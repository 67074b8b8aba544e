// The calculated member's window: name, the one-line undoable formula with its menu of
// operators and measures, and the format.
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "designer/shell/CalculatedMemberDlg.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "designer/shell/ui/DialogControls.h"
#include "designer/shell/ui/NumberFormatControls.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

namespace {

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

// Holds the name, formula and number format between TransferIn and TransferOut. The formula is
// also reachable by the logic while the window is open, through the edit_ adapter.
class CCalculatedMemberDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CCalculatedMemberDlgWindow(wxWindow* parent, CCalculatedMemberDlg& logic)
      : DialogWindow(parent, logic, "Calculated member"), logic_(logic) {
    name_ = new wxTextCtrl(this, CCalculatedMemberDlg::IDC_NAME);
    formula_ = designer_ui::MakeExpressionEditor(this, CCalculatedMemberDlg::IDC_FORMULA, true);
    // The height follows the editor's own line height plus 8 pixels of room: a line of 18 pixels
    // gives a minimum of 26.
    formula_->SetMinSize(wxSize(360, formula_->TextHeight(0) + 8));
    edit_ = std::make_unique<designer_ui::CStcDialogEdit>(*formula_);
    // The logic gets a plain pointer while the window keeps ownership, so the destructor has to
    // take it back.
    logic_.SetEdit(edit_.get());
    auto* arrow = designer_ui::MakeArrowButton(this, CCalculatedMemberDlg::IDC_ARROW);
    arrow->Bind(wxEVT_BUTTON, [this, arrow](wxCommandEvent&) {
      // Stores what has been typed before the logic builds its menu or runs a command on the
      // formula.
      TransferOut();
      // An empty id means the menu was dismissed; the formula gets the focus back in both cases.
      if (const auto id = designer_ui::PopupAtTopRight(*arrow, logic_.BuildArrowMenu())) {
        CallLogic([&] { logic_.OnCommand(*id); });
      }
      formula_->SetFocus();
    });
    // Returns the digits edit, the thousands box and the sizer that holds them; the sizer is added
    // below, and the two controls are used by the transfers.
    format_ = designer_ui::MakeNumberFormatControls(this, CCalculatedMemberDlg::IDC_DIGITS,
                                                    CCalculatedMemberDlg::IDC_DIGITS_SPIN, CCalculatedMemberDlg::IDC_THOUSANDS);
    auto* formula_row = new wxBoxSizer(wxHORIZONTAL);
    formula_row->Add(new wxStaticText(this, wxID_ANY, "Formula:", wxDefaultPosition, wxSize(80, -1)), 0,
                     wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    formula_row->Add(formula_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    formula_row->Add(arrow, 0, wxALIGN_CENTER_VERTICAL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(designer_ui::LabeledRow(this, "Name:", name_, 80), 0, wxALL | wxEXPAND, 8);
    sizer->Add(formula_row, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    sizer->Add(format_.sizer, 0, wxALL | wxEXPAND, 8);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }
  // Clears the logic's pointer first; edit_ then goes as a member, before the base class destroys
  // the formula control it refers to.
  ~CCalculatedMemberDlgWindow() override { logic_.SetEdit(nullptr); }

 protected:
  // ChangeValue sets the texts without sending the change events that SetValue would send.
  void TransferIn() override {
    name_->ChangeValue(ToWx(logic_.m_name));
    designer_ui::SetEditorText(*formula_, logic_.m_formula);
    format_.digits->ChangeValue(ToWx(logic_.m_digits));
    // Any non-zero value shows as checked, but TransferOut writes back only 1 or 0, so a 2 would
    // return as 1.
    format_.thousands->SetValue(logic_.m_thousandsSeparator != 0);
  }
  void TransferOut() override {
    logic_.m_name = ToCString(name_->GetValue());
    // The formula is read through the same adapter the logic uses, so both see the same text.
    logic_.m_formula = edit_->GetText();
    logic_.m_digits = ToCString(format_.digits->GetValue());
    logic_.m_thousandsSeparator = format_.thousands->GetValue() ? 1 : 0;
  }

 private:
  CCalculatedMemberDlg& logic_;
  wxTextCtrl* name_;
  wxStyledTextCtrl* formula_;
  std::unique_ptr<designer_ui::CStcDialogEdit> edit_;
  designer_ui::CNumberFormatControls format_;
};

}  // namespace

void RegisterCalculatedMemberWindow() {
  pelmaris::ui::RegisterDialogWindow<CCalculatedMemberDlg, CCalculatedMemberDlgWindow>();
}
