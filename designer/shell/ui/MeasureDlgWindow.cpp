// The measure dialog's window: name, value with its arrow button, function, format and flags.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "designer/shell/MeasureDlg.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "designer/shell/ui/DialogControls.h"
#include "designer/shell/ui/NumberFormatControls.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

namespace {

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

// Window half of the measure dialog: CMeasureDlg holds the data and rules, this class only shows
// them. TransferIn fills the controls, TransferOut copies them back, and RefreshFromLogic re-reads
// just the two fields that the logic can change while the window is open.
class CMeasureDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CMeasureDlgWindow(wxWindow* parent, CMeasureDlg& logic) : DialogWindow(parent, logic, "Measure"), logic_(logic) {
    // Controls are made in the order in which Tab should visit them; the sizer code below affects
    // only the layout.
    name_ = new wxTextCtrl(this, CMeasureDlg::IDC_NAME);
    value_ = new wxTextCtrl(this, CMeasureDlg::IDC_VALUE, "", wxDefaultPosition, wxSize(360, 60),
                            wxTE_MULTILINE | wxTE_READONLY);
    // The logic works on the value text through this wrapper, so it has to be handed over before
    // any arrow command can run.
    edit_ = std::make_unique<designer_ui::CTextCtrlDialogEdit>(*value_);
    logic_.SetEdit(edit_.get());
    auto* arrow = designer_ui::MakeArrowButton(this, CMeasureDlg::IDC_ARROW);
    arrow->Bind(wxEVT_BUTTON, [this, arrow](wxCommandEvent&) {
      // What has been typed so far goes to the logic first, so that the menu and the command it
      // starts work with the current name, function and format rather than the values last
      // transferred.
      TransferOut();
      if (const auto id = designer_ui::PopupAtTopRight(*arrow, logic_.BuildArrowMenu())) {
        CallLogic([&] { logic_.OnCommand(*id); });
      }
    });
    function_ = new wxChoice(this, CMeasureDlg::IDC_FUNCTION);
    for (const CString& aggregate : CMeasureDlg::GetAggregates()) function_->Append(ToWx(aggregate));
    show_aggregate_ = new wxCheckBox(this, CMeasureDlg::IDC_SHOW_AGGREGATE, "Automatically include Function in Measure name");
    format_ = designer_ui::MakeNumberFormatControls(this, CMeasureDlg::IDC_DIGITS, CMeasureDlg::IDC_DIGITS_SPIN,
                                                    CMeasureDlg::IDC_THOUSANDS);
    hidden_ = new wxCheckBox(this, CMeasureDlg::IDC_HIDDEN, "This measure is hidden (it can still be used in \"Calculated members\")");

    auto* value_row = new wxBoxSizer(wxHORIZONTAL);
    value_row->Add(new wxStaticText(this, wxID_ANY, "Value:", wxDefaultPosition, wxSize(80, -1)), 0, wxRIGHT, 6);
    value_row->Add(value_, 1, wxEXPAND | wxRIGHT, 4);
    value_row->Add(arrow, 0, wxALIGN_TOP);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(designer_ui::LabeledRow(this, "Name:", name_, 80), 0, wxALL | wxEXPAND, 8);
    sizer->Add(value_row, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    sizer->Add(designer_ui::LabeledRow(this, "Function:", function_, 80), 0, wxALL | wxEXPAND, 8);
    sizer->Add(show_aggregate_, 0, wxLEFT | wxRIGHT, 8);
    sizer->Add(format_.sizer, 0, wxALL | wxEXPAND, 8);
    sizer->Add(hidden_, 0, wxLEFT | wxRIGHT, 8);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }
  // edit_ is destroyed with this window while the logic lives on in the caller, so the logic's
  // pointer to it is cleared here.
  ~CMeasureDlgWindow() override { logic_.SetEdit(nullptr); }

 protected:
  void TransferIn() override {
    name_->ChangeValue(ToWx(logic_.m_name));
    function_->SetStringSelection(ToWx(logic_.m_aggregate));
    show_aggregate_->SetValue(logic_.m_showAggregateInName != 0);
    format_.digits->ChangeValue(ToWx(logic_.m_digits));
    format_.thousands->SetValue(logic_.m_thousandsSeparator != 0);
    hidden_->SetValue(logic_.m_hidden != 0);
    // Fills the value, which the lines above leave out. It must also run here because the value is
    // never set anywhere else in this class.
    RefreshFromLogic();
  }
  // The value is not copied back: its box is read-only to the user. The spin button needs no
  // transfer either, as it writes straight into the digits text.
  void TransferOut() override {
    logic_.m_name = ToCString(name_->GetValue());
    // With no function chosen, the logic gets an empty string.
    logic_.m_aggregate = function_->GetSelection() == wxNOT_FOUND ? CString() : ToCString(function_->GetStringSelection());
    logic_.m_showAggregateInName = show_aggregate_->GetValue() ? 1 : 0;
    logic_.m_digits = ToCString(format_.digits->GetValue());
    logic_.m_thousandsSeparator = format_.thousands->GetValue() ? 1 : 0;
    logic_.m_hidden = hidden_->GetValue() ? 1 : 0;
  }
  void RefreshFromLogic() override {
    value_->ChangeValue(designer_ui::ToWxLines(logic_.m_value));
    // The choice is touched only when the logic holds a different function. A name that is not in
    // the list leaves the selection as it was.
    if (function_->GetStringSelection() != ToWx(logic_.m_aggregate)) function_->SetStringSelection(ToWx(logic_.m_aggregate));
  }

 private:
  CMeasureDlg& logic_;
  wxTextCtrl* name_;
  wxTextCtrl* value_;
  std::unique_ptr<designer_ui::CTextCtrlDialogEdit> edit_;
  wxChoice* function_;
  wxCheckBox* show_aggregate_;
  designer_ui::CNumberFormatControls format_;
  wxCheckBox* hidden_;
};

}  // namespace

// The window class is local to this file, so this registration is what links CMeasureDlg to it for
// the rest of the program.
void RegisterMeasureWindow() {
  pelmaris::ui::RegisterDialogWindow<CMeasureDlg, CMeasureDlgWindow>();
}
