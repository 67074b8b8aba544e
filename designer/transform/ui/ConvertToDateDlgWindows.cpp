// The convert-to-date dialog's window (the format as an undoable one-line editor with the
// token menu, the month names) and the month names dialog's window.
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "designer/shell/ui/DialogControls.h"
#include "designer/transform/ConvertToDateDlg.h"
#include "designer/transform/MonthNamesDlg.h"
#include "designer/transform/ui/TransformWindows.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

namespace {

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

// Shows the two dialog logics in wxWidgets windows and moves text between the controls and the
// logic. TransferIn copies from the logic to the controls and TransferOut copies back. While the
// convert-to-date window lives, its logic can also work on the format editor directly, through an
// adapter the window lends it. Month names are only displayed there and are changed through a
// separate command. The registration function at the end ties each logic class to its window
// class.
class CConvertToDateDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CConvertToDateDlgWindow(wxWindow* parent, CConvertToDateDlg& logic)
      : DialogWindow(parent, logic, "Convert to DATE datatype"), logic_(logic) {
    format_ = designer_ui::MakeExpressionEditor(this, CConvertToDateDlg::IDC_FORMAT, true);
    format_->SetMinSize(wxSize(260, format_->GetSize().y));  // one line high
    // The adapter wraps the editor, so the editor has to exist first.
    format_edit_ = std::make_unique<designer_ui::CStcDialogEdit>(*format_);
    // The logic gets a raw pointer to an object that this window owns. The destructor has to take
    // it back.
    logic_.SetFormatEdit(format_edit_.get());
    auto* tokens = designer_ui::MakeArrowButton(this, CConvertToDateDlg::IDC_TOKENS);
    tokens->Bind(wxEVT_BUTTON, [this, tokens](wxCommandEvent&) {
      // Closing the menu without a choice yields no id, and then no command is sent.
      if (const auto id = designer_ui::PopupAtTopRight(*tokens, CConvertToDateDlg::BuildTokenMenu())) {
        CallLogic([&] { logic_.OnCommand(*id); });
      }
    });
    auto* format_row = new wxBoxSizer(wxHORIZONTAL);
    format_row->Add(new wxStaticText(this, wxID_ANY, "Format:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    format_row->Add(format_, 1, wxALIGN_CENTER_VERTICAL);
    format_row->Add(tokens, 0, wxLEFT, 4);

    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Month names (modify if needed)");
    box->GetStaticBox()->SetId(wxID_ANY);
    // Read-only, so the names change only through the Modify button. Its parent is the static box,
    // as wxWidgets advises for controls inside a static box sizer.
    months_ = new wxTextCtrl(box->GetStaticBox(), CConvertToDateDlg::IDC_MONTH_NAMES, "", wxDefaultPosition,
                             wxSize(360, 60), wxTE_MULTILINE | wxTE_READONLY);
    auto* modify = new wxButton(box->GetStaticBox(), CConvertToDateDlg::IDC_MODIFY_MONTHS, "Modify");
    modify->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      // Stores the format typed so far before the logic runs, so that a later TransferIn puts back
      // the current text and not an older one.
      TransferOut();
      CallLogic([this] { logic_.OnModifyMonthNames(); });
      // Shows the names as the logic now has them. ChangeValue sets the text without sending a
      // text event.
      months_->ChangeValue(ToWx(logic_.m_strMonthNames));
    });
    box->Add(months_, 1, wxALL | wxEXPAND, 4);
    box->Add(modify, 0, wxALL | wxALIGN_RIGHT, 4);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(format_row, 0, wxALL | wxEXPAND, 8);
    sizer->Add(box, 1, wxLEFT | wxRIGHT | wxEXPAND, 8);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }
  // This body runs before the members are destroyed, so the logic lets go of the adapter while it
  // still exists.
  ~CConvertToDateDlgWindow() override { logic_.SetFormatEdit(nullptr); }

 protected:
  void TransferIn() override {
    designer_ui::SetEditorText(*format_, logic_.m_strFormat);
    months_->ChangeValue(ToWx(logic_.m_strMonthNames));
  }
  // Only the format is copied back, since the month names cannot be edited in this window.
  void TransferOut() override { logic_.m_strFormat = format_edit_->GetText(); }

 private:
  CConvertToDateDlg& logic_;
  wxStyledTextCtrl* format_;
  std::unique_ptr<designer_ui::CStcDialogEdit> format_edit_;
  wxTextCtrl* months_;
};

// Index 0 is January. The same index picks the control id, the edit and the logic's name for that
// month.
constexpr const char* kMonthLabels[12] = {"01 - January:", "02 - February:", "03 - March:",     "04 - April:",
                                          "05 - May:",     "06 - June:",     "07 - July:",      "08 - August:",
                                          "09 - September:", "10 - October:", "11 - November:", "12 - December:"};

class CMonthNamesDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CMonthNamesDlgWindow(wxWindow* parent, CMonthNamesDlg& logic) : DialogWindow(parent, logic, "Month names"), logic_(logic) {
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    for (int month_idx = 0; month_idx < 12; ++month_idx) {
      // The id comes from the logic's class, so that the logic and the window mean the same
      // control for a month.
      edits_[month_idx] = new wxTextCtrl(this, CMonthNamesDlg::MonthControlId(month_idx), "", wxDefaultPosition,
                                         wxSize(200, -1));
      grid->Add(new wxStaticText(this, wxID_ANY, kMonthLabels[month_idx]), 0, wxALIGN_CENTER_VERTICAL);
      grid->Add(edits_[month_idx], 1, wxEXPAND);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxALL | wxEXPAND, 8);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }

 protected:
  void TransferIn() override {
    for (int month_idx = 0; month_idx < 12; ++month_idx) edits_[month_idx]->ChangeValue(ToWx(logic_.m_names[month_idx]));
  }
  // Copies the texts as typed, blanks included, without checking them here.
  void TransferOut() override {
    for (int month_idx = 0; month_idx < 12; ++month_idx) logic_.m_names[month_idx] = ToCString(edits_[month_idx]->GetValue());
  }

 private:
  CMonthNamesDlg& logic_;
  // The edits are children of this window, and wxWidgets deletes them with it.
  wxTextCtrl* edits_[12] = {};
};

}  // namespace

// The window classes are local to this source, so other code reaches them only through this call.
// It has to run before either dialog is to open in a window.
void RegisterConvertToDateWindows() {
  pelmaris::ui::RegisterDialogWindow<CConvertToDateDlg, CConvertToDateDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CMonthNamesDlg, CMonthNamesDlgWindow>();
}
