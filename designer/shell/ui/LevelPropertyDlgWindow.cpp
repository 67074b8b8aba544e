// The level property dialog's window: the name, the read-only value and its arrow button.
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "designer/shell/LevelPropertyDlg.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "designer/shell/ui/DialogControls.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

namespace {

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

// The name is typed here, while the value is changed by the logic alone, through the arrow menu's
// commands and the edit adapter it is given.
class CLevelPropertyDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CLevelPropertyDlgWindow(wxWindow* parent, CLevelPropertyDlg& logic) : DialogWindow(parent, logic, "Property"), logic_(logic) {
    name_ = new wxTextCtrl(this, CLevelPropertyDlg::IDC_NAME);
    name_->SetEditable(!logic.m_nameReadOnly);
    value_ = new wxTextCtrl(this, CLevelPropertyDlg::IDC_VALUE, "", wxDefaultPosition, wxSize(420, 70),
                            wxTE_MULTILINE | wxTE_READONLY);
    // The window owns the adapter around the value control; the logic gets a plain pointer, which
    // is valid only while this window exists.
    edit_ = std::make_unique<designer_ui::CTextCtrlDialogEdit>(*value_);
    logic_.SetEdit(edit_.get());
    auto* arrow = designer_ui::MakeArrowButton(this, CLevelPropertyDlg::IDC_ARROW);
    arrow->Bind(wxEVT_BUTTON, [this, arrow](wxCommandEvent&) {
      // Stores the typed name before the menu is built and its command run, so that the logic does
      // not work with an old one.
      TransferOut();
      if (const auto id = designer_ui::PopupAtTopRight(*arrow, logic_.BuildArrowMenu())) {
        CallLogic([&] { logic_.OnCommand(*id); });
      }
    });
    auto* value_row = new wxBoxSizer(wxHORIZONTAL);
    value_row->Add(value_, 1, wxEXPAND | wxRIGHT, 4);
    value_row->Add(arrow, 0, wxALIGN_TOP);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(designer_ui::LabeledRow(this, "Property name:", name_), 0, wxALL | wxEXPAND, 8);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Value:"), 0, wxLEFT | wxRIGHT, 8);
    sizer->Add(value_row, 1, wxALL | wxEXPAND, 8);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }
  // The logic outlives the window, so its pointer is cleared. The destructor's body runs before
  // the members are destroyed, so the adapter still exists at this point.
  ~CLevelPropertyDlgWindow() override { logic_.SetEdit(nullptr); }

 protected:
  void TransferIn() override {
    name_->ChangeValue(ToWx(logic_.m_name));
    value_->ChangeValue(designer_ui::ToWxLines(logic_.m_value));
  }
  // Only the name is handed back. The value field is read-only, and m_value is the logic's own.
  void TransferOut() override { logic_.m_name = ToCString(name_->GetValue()); }
  // Leaves the name field alone, so that a refresh does not replace what the user is typing.
  void RefreshFromLogic() override { value_->ChangeValue(designer_ui::ToWxLines(logic_.m_value)); }

 private:
  CLevelPropertyDlg& logic_;
  wxTextCtrl* name_;
  wxTextCtrl* value_;
  // Destroyed with the members, before the base class takes down the child controls, so the
  // adapter goes before the control it refers to.
  std::unique_ptr<designer_ui::CTextCtrlDialogEdit> edit_;
};

}  // namespace

void RegisterLevelPropertyWindow() {
  pelmaris::ui::RegisterDialogWindow<CLevelPropertyDlg, CLevelPropertyDlgWindow>();
}
