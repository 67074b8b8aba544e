// The transform dialog's window: the name, the chain of steps with its buttons, and the
// preview of source and transformed values.
#include <algorithm>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "designer/shell/ui/DialogControls.h"
#include "designer/transform/TransformFieldDlg.h"
#include "designer/transform/ui/TransformWindows.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wrapped_text.h"
#include "platform/ui/wx_text.h"

namespace {

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

// The list is created 330 wide, which leaves 20 for border and scroll bar; change both numbers
// together.
constexpr int kStepsColumnWidth = 310;  // the list's width less its border and scroll bar

// Edits a chain of steps that lives in the logic: the buttons call the logic, and the window
// redraws both lists when the logic's version number has moved on. Of the dialog's data, only the
// field name is held in a control until TransferOut.
class CTransformFieldDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CTransformFieldDlgWindow(wxWindow* parent, CTransformFieldDlg& logic)
      : DialogWindow(parent, logic, "Transform Field"), logic_(logic) {
    name_ = new wxTextCtrl(this, CTransformFieldDlg::IDC_NAME);
    based_on_ = new wxTextCtrl(this, CTransformFieldDlg::IDC_BASED_ON, "", wxDefaultPosition, wxDefaultSize,
                               wxTE_READONLY);
    steps_ = new wxListCtrl(this, CTransformFieldDlg::IDC_STEPS, wxDefaultPosition, wxSize(330, 150),
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
    steps_->AppendColumn("Transformation", wxLIST_FORMAT_LEFT, kStepsColumnWidth);
    steps_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { SelectionChanged(); });
    steps_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { SelectionChanged(); });
    steps_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
      // The row is passed on before the call, so that OnModify works on the activated step.
      SelectionChanged();
      CallLogic([this] { logic_.OnModify(); });
    });
    preview_ = new wxListCtrl(this, CTransformFieldDlg::IDC_PREVIEW, wxDefaultPosition, wxSize(420, 220),
                              wxLC_REPORT | wxBORDER_SUNKEN);
    preview_->AppendColumn("Source Data", wxLIST_FORMAT_LEFT, 200);
    preview_->AppendColumn("Transformed Data", wxLIST_FORMAT_LEFT, 200);
    message_ = new wxStaticText(this, CTransformFieldDlg::IDC_MESSAGE, "");
    message_->SetForegroundColour(*wxRED);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    // Created without a command, because its handler needs the button itself to place the menu and
    // has to pass on the chosen id.
    auto* add = AddCommandButton(buttons, CTransformFieldDlg::IDC_ADD, "Add", nullptr);
    add->Bind(wxEVT_BUTTON, [this, add](wxCommandEvent&) {
      // An empty result means that no entry was chosen, and the logic is then not called.
      if (const auto id = designer_ui::PopupAtTopRight(*add, CTransformFieldDlg::BuildAddMenu())) {
        CallLogic([&] { logic_.OnCommand(*id); });
      }
    });
    AddCommandButton(buttons, CTransformFieldDlg::IDC_MODIFY, "Modify", [this] { logic_.OnModify(); });
    AddCommandButton(buttons, CTransformFieldDlg::IDC_DELETE, "Delete", [this] { logic_.OnDelete(); });
    buttons->AddSpacer(8);
    AddCommandButton(buttons, CTransformFieldDlg::IDC_UP, "Up", [this] { logic_.OnUp(); });
    AddCommandButton(buttons, CTransformFieldDlg::IDC_DOWN, "Down", [this] { logic_.OnDown(); });
    auto* chain = new wxBoxSizer(wxHORIZONTAL);
    chain->Add(steps_, 1, wxEXPAND | wxRIGHT, 8);
    chain->Add(buttons, 0);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(designer_ui::LabeledRow(this, "Field name:", name_, 90), 0, wxALL | wxEXPAND, 8);
    sizer->Add(designer_ui::LabeledRow(this, "Based on:", based_on_, 90), 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Transformations:"), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    sizer->Add(chain, 0, wxALL | wxEXPAND, 8);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Preview:"), 0, wxLEFT | wxRIGHT, 8);
    sizer->Add(preview_, 1, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 8);
    sizer->Add(message_, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 8);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }

 protected:
  // Fills the lists without looking at the version, so the first display does not depend on its
  // value.
  void TransferIn() override {
    name_->ChangeValue(ToWx(logic_.m_strFieldName));
    based_on_->ChangeValue(ToWx(logic_.m_strBasedOn));
    Refill();
  }
  void TransferOut() override { logic_.m_strFieldName = ToCString(name_->GetValue()); }
  void RefreshFromLogic() override {
    // With an unchanged version both lists stay untouched, which keeps their scroll positions.
    if (logic_.GetVersion() != shown_version_) Refill();
  }

 private:
  void Refill() {
    // Set until the end, because clearing the list can raise a deselection. Handled, it would
    // store -1 as the selected row before that row is read below to restore the highlight.
    refilling_ = true;
    steps_->DeleteAllItems();
    const std::vector<CString> texts = logic_.GetRowTexts();
    for (std::size_t row = 0; row < texts.size(); ++row) steps_->InsertItem(static_cast<long>(row), ToWx(texts[row]));
    // A negative row means that no step is selected, so nothing is highlighted.
    if (logic_.GetSelectedRow() >= 0) steps_->SetItemState(logic_.GetSelectedRow(), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // A long step text widens the column (the list scrolls) rather than being cut off.
    steps_->SetColumnWidth(0, wxLIST_AUTOSIZE);
    // Autosizing can also shrink the column, so the default width is the lower limit: a text
    // needing 250 gives 310, one needing 480 gives 480.
    steps_->SetColumnWidth(0, std::max(steps_->GetColumnWidth(0), kStepsColumnWidth));
    preview_->Freeze();
    preview_->DeleteAllItems();
    const auto& rows = logic_.GetPreviewRows();
    for (std::size_t row = 0; row < rows.size(); ++row) {
      // InsertItem fills the first column and returns the row's index, which is needed to set the
      // second one.
      const long item = preview_->InsertItem(static_cast<long>(row), ToWx(PreviewCellText(rows[row].source)));
      preview_->SetItem(item, 1, ToWx(PreviewCellText(rows[row].transformed)));
    }
    preview_->Thaw();
    ShowMessage(ToWx(logic_.GetPreviewMessage()));
    // Recorded once both lists are filled, so RefreshFromLogic skips further refills until the
    // version changes.
    shown_version_ = logic_.GetVersion();
    refilling_ = false;
  }
  // A script's error names its file and line before the message: it is wrapped to the
  // preview's width, and the dialog grows to show it, as far as the screen allows.
  void ShowMessage(const wxString& text) {
    wxClientDC dc(message_);
    const wxString wrapped = pelmaris::ui::WrapText(dc, text, preview_->GetSize().GetWidth());
    // GetLabelText removes the escaping that SetLabelText adds, so a message with "&" still
    // compares equal. An unchanged message leaves the dialog's size and position alone.
    if (wrapped == message_->GetLabelText()) return;
    message_->SetLabelText(wrapped);  // an "&" of the message is shown, not taken as a mnemonic
    // The tooltip holds the message without the added line breaks.
    message_->SetToolTip(text);
    const wxRect area = wxDisplay(this).GetClientArea();
    // Title bar and borders: CalcMin measures the client area, while SetSize takes the whole
    // window. A minimum of 600 with a frame of 40 asks for 640, capped at the height of the
    // screen's usable area.
    const int frame = GetSize().GetHeight() - GetClientSize().GetHeight();
    const int height = std::min(GetSizer()->CalcMin().GetHeight() + frame, area.GetHeight());
    // The window only grows; a shorter message later does not shrink it, so a size chosen by the
    // user is kept.
    if (height > GetSize().GetHeight()) SetSize(GetSize().GetWidth(), height);
    // Moves the window up if its bottom edge leaves the screen. With an area from 0 to 1079, a
    // window 640 high at 600 moves to 439. The max keeps the title bar from going above the top.
    if (GetRect().GetBottom() > area.GetBottom()) Move(GetPosition().x, std::max(area.GetTop(), area.GetBottom() - height));
    // Needed even if the window kept its size, since the label's height may have changed and the
    // preview must give or take the space.
    Layout();
  }
  void SelectionChanged() {
    if (refilling_) return;
    // With no step selected GetNextItem returns -1, which is stored as it is and matches the test
    // for a negative row in Refill.
    logic_.SetSelectedRow(static_cast<int>(steps_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)));
  }

  CTransformFieldDlg& logic_;
  wxTextCtrl* name_;
  wxTextCtrl* based_on_;
  wxListCtrl* steps_;
  wxListCtrl* preview_;
  wxStaticText* message_;
  // The version at the last Refill; -1 stands for nothing shown so far.
  int shown_version_ = -1;
  bool refilling_ = false;
};

}  // namespace

// Makes the window available for its logic class, since the class itself is visible only in this
// file.
void RegisterTransformFieldWindow() {
  pelmaris::ui::RegisterDialogWindow<CTransformFieldDlg, CTransformFieldDlgWindow>();
}
