// The dimension dialog's window: name, kind, the "All" level's name and the same-name flag.
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "designer/shell/DimensionDlg.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "designer/shell/ui/DialogControls.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

namespace {

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

struct KindButton {
  int id;
  const char* text;
};
// The order is part of the data: an entry's place here is the value of m_kind, so 0 is standard, 1
// time and 2 parent-child. Reordering the entries would change what the logic reads.
constexpr KindButton kKinds[] = {{CDimensionDlg::IDC_STANDARD, "This is a STANDARD dimension"},
                                 {CDimensionDlg::IDC_TIME, "This is a TIME dimension"},
                                 {CDimensionDlg::IDC_PARENT_CHILD, "This is a PARENT-CHILD dimension"}};

// The controls are children of the window, which deletes them, so the plain pointers need no
// cleanup. The logic is held by reference and must outlive the window.
class CDimensionDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CDimensionDlgWindow(wxWindow* parent, CDimensionDlg& logic) : DialogWindow(parent, logic, "Dimension"), logic_(logic) {
    name_ = new wxTextCtrl(this, CDimensionDlg::IDC_NAME);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(designer_ui::LabeledRow(this, "Name:", name_), 0, wxALL | wxEXPAND, 8);
    for (const KindButton& kind : kKinds) {
      // Only the first button, made while kinds_ is still empty, starts a group; the later ones
      // join it, so choosing one clears the others.
      kinds_.push_back(new wxRadioButton(this, kind.id, kind.text, wxDefaultPosition, wxDefaultSize,
                                         kinds_.empty() ? wxRB_GROUP : 0));
      sizer->Add(kinds_.back(), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    }
    all_level_ = new wxTextCtrl(this, CDimensionDlg::IDC_ALL_LEVEL_NAME);
    all_level_->SetHint("<Leave blank if default>");
    same_names_ = new wxCheckBox(this, CDimensionDlg::IDC_SAME_NAME_SIBLINGS,
                                 "Children of a single member in a hierarchy can have identical names");
    sizer->Add(designer_ui::LabeledRow(this, "\"All Level\" name:", all_level_), 0, wxALL | wxEXPAND, 8);
    sizer->Add(same_names_, 0, wxLEFT | wxRIGHT, 8);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }

 protected:
  void TransferIn() override {
    // ChangeValue, unlike SetValue, sends no text event, so filling the window does not look like
    // typing.
    name_->ChangeValue(ToWx(logic_.m_name));
    // The value indexes kinds_, so one outside 0 to 2 is ignored and sets no button.
    if (logic_.m_kind >= 0 && logic_.m_kind < static_cast<int>(kinds_.size())) kinds_[logic_.m_kind]->SetValue(true);
    all_level_->ChangeValue(ToWx(logic_.m_allLevelName));
    same_names_->SetValue(logic_.m_allowSameNameSiblings != 0);
  }
  void TransferOut() override {
    logic_.m_name = ToCString(name_->GetValue());
    for (std::size_t kind = 0; kind < kinds_.size(); ++kind) {
      // The index of the set button goes back, 1 for the time dimension for example. If no button
      // is set, m_kind keeps its value.
      if (kinds_[kind]->GetValue()) logic_.m_kind = static_cast<int>(kind);
    }
    logic_.m_allLevelName = ToCString(all_level_->GetValue());
    logic_.m_allowSameNameSiblings = same_names_->GetValue() ? 1 : 0;
  }

 private:
  CDimensionDlg& logic_;
  wxTextCtrl* name_;
  std::vector<wxRadioButton*> kinds_;
  wxTextCtrl* all_level_;
  wxCheckBox* same_names_;
};

}  // namespace

void RegisterDimensionWindow() {
  pelmaris::ui::RegisterDialogWindow<CDimensionDlg, CDimensionDlgWindow>();
}
