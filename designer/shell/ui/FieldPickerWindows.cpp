// The windows of the two pickers (a dimension, a field) and of the date part question.
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "designer/shell/SelectDimensionDlg.h"
#include "designer/shell/SelectFieldDlg.h"
#include "designer/shell/TimeDimensionDlg.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "designer/shell/ui/DialogControls.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

namespace {

using pelmaris::ui::ToWx;

// A sorted drop-down picker over the logic's items (text, object) and its selection.
template <class PickerLogic>
class CPickerWindow : public pelmaris::ui::DialogWindow {
 public:
  // The list starts empty. RefreshFromLogic fills it, since a count of 0 differs from the logic's
  // as soon as there is one item. Caption and label are what set one picker apart from another;
  // PickerLogic must offer IDC_LIST, GetItems() and m_selected.
  CPickerWindow(wxWindow* parent, PickerLogic& logic, const wxString& caption, const wxString& label)
      : DialogWindow(parent, logic, caption), logic_(logic) {
    choice_ = new wxChoice(this, PickerLogic::IDC_LIST, wxDefaultPosition, wxSize(300, -1));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(designer_ui::LabeledRow(this, label, choice_, 70), 0, wxALL | wxEXPAND, 10);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }

 protected:
  void RefreshFromLogic() override {
    // Only the counts are compared: a control that already holds as many rows as the logic has
    // items is not refilled. Logic that replaces texts without changing their number would not be
    // reread.
    if (choice_->GetCount() != logic_.GetItems().size()) {
      choice_->Clear();
      // Appended in the logic's order, with no sorting by the control, so a row's index is also
      // the item's index in GetItems().
      for (const auto& item : logic_.GetItems()) choice_->Append(ToWx(item.first));
    }
    // Set after the filling, because Clear() drops the selection. An m_selected of -1 equals
    // wxNOT_FOUND and leaves no row selected.
    choice_->SetSelection(logic_.m_selected);
  }
  // With nothing selected this stores wxNOT_FOUND (-1), so whoever reads m_selected must check it
  // before using it as an index.
  void TransferOut() override { logic_.m_selected = choice_->GetSelection(); }

 private:
  PickerLogic& logic_;
  wxChoice* choice_;
};

// Asks for one date part with a radio button for each. A button's position in parts_ is the value
// of m_datePart, so the order of GetDateParts() gives the number its meaning.
class CTimeDimensionDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CTimeDimensionDlgWindow(wxWindow* parent, CTimeDimensionDlg& logic)
      : DialogWindow(parent, logic, "Time dimension"), logic_(logic) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, CTimeDimensionDlg::IDC_PROMPT, ToWx(logic.m_prompt)), 0, wxALL, 10);
    for (const auto& part : CTimeDimensionDlg::GetDateParts()) {
      // wxRB_GROUP goes to the first button alone: parts_ is still empty while its arguments are
      // evaluated, and no longer for the next ones, which join its group.
      parts_.push_back(new wxRadioButton(this, part.id, ToWx(part.text), wxDefaultPosition, wxDefaultSize,
                                         parts_.empty() ? wxRB_GROUP : 0));
      sizer->Add(parts_.back(), 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    }
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }

 protected:
  void TransferIn() override {
    // An index outside the list sets no button, instead of reading past the end of parts_.
    if (logic_.m_datePart >= 0 && logic_.m_datePart < static_cast<int>(parts_.size())) parts_[logic_.m_datePart]->SetValue(true);
  }
  void TransferOut() override {
    // With the third button set, m_datePart becomes 2. If no button is set, the earlier value
    // stays.
    for (std::size_t part = 0; part < parts_.size(); ++part) {
      if (parts_[part]->GetValue()) logic_.m_datePart = static_cast<int>(part);
    }
  }

 private:
  CTimeDimensionDlg& logic_;
  std::vector<wxRadioButton*> parts_;
};

}  // namespace

void RegisterSelectDimensionWindow() {
  // Registered with its own lambda because the picker's constructor takes a caption and a label
  // besides the parent and the logic. The window lives on the stack for one modal run and is gone
  // once the result is returned.
  pelmaris::core::RegisterModalRunner<CSelectDimensionDlg>([](CSelectDimensionDlg& logic) {
    CPickerWindow<CSelectDimensionDlg> window(pelmaris::ui::DialogParent(), logic, "Select a dimension", "Dimension:");
    return window.RunModal();
  });
}

void RegisterSelectFieldWindow() {
  pelmaris::core::RegisterModalRunner<CSelectFieldDlg>([](CSelectFieldDlg& logic) {
    CPickerWindow<CSelectFieldDlg> window(pelmaris::ui::DialogParent(), logic, "Select a field", "Field:");
    return window.RunModal();
  });
}

void RegisterTimeDimensionWindow() {
  pelmaris::ui::RegisterDialogWindow<CTimeDimensionDlg, CTimeDimensionDlgWindow>();
}
