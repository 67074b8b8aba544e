// The value type dialog's window: a sorted drop-down of the three type names.
#include <wx/choice.h>
#include <wx/stattext.h>

#include "designer/shell/ValueTypeDlg.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

namespace {

// Holds no value of its own: the selection is copied from the dialog's logic and back. The logic
// is kept by reference and must outlive the window.
class CValueTypeDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CValueTypeDlgWindow(wxWindow* parent, CValueTypeDlg& logic) : DialogWindow(parent, logic, "Value type"), logic_(logic) {
    choice_ = new wxChoice(this, CValueTypeDlg::IDC_VALUE_TYPE);
    // Entries keep the order of GetItems, because m_selected is a position in this list.
    for (const CString& item : CValueTypeDlg::GetItems()) choice_->Append(pelmaris::ui::ToWx(item));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Select a datatype for this expression:"), 0, wxALL, 10);
    sizer->Add(choice_, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
    // After the fit, which sets a minimum of its own; -1 leaves the height without one.
    SetMinSize(wxSize(340, -1));
  }

 protected:
  // An index of -1 means no selection, in both directions.
  void TransferIn() override { choice_->SetSelection(logic_.m_selected); }
  void TransferOut() override { logic_.m_selected = choice_->GetSelection(); }
  void RefreshFromLogic() override { TransferIn(); }

 private:
  CValueTypeDlg& logic_;
  wxChoice* choice_;
};

}  // namespace

void RegisterValueTypeWindow() {
  pelmaris::ui::RegisterDialogWindow<CValueTypeDlg, CValueTypeDlgWindow>();
}
