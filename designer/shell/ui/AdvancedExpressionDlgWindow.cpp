// The advanced expression editor's window: an undoable multi-line editor and "Insert >".
#include <wx/button.h>

#include "designer/shell/AdvancedExpressionDlg.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "designer/shell/ui/DialogControls.h"
#include "platform/ui/dialog_window.h"

namespace {

// Shares one text between the editor control and the logic: edit_ wraps the control, and the logic
// works on it through the pointer given to SetEdit.
class CAdvancedExpressionDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CAdvancedExpressionDlgWindow(wxWindow* parent, CAdvancedExpressionDlg& logic)
      : DialogWindow(parent, logic, "Advanced expression"), logic_(logic) {
    editor_ = designer_ui::MakeExpressionEditor(this, CAdvancedExpressionDlg::IDC_EXPRESSION, false);
    editor_->SetMinSize(wxSize(560, 280));
    edit_ = std::make_unique<designer_ui::CStcDialogEdit>(*editor_);
    logic_.SetEdit(edit_.get());
    auto* insert = new wxButton(this, CAdvancedExpressionDlg::IDC_INSERT, "Insert >");
    insert->Bind(wxEVT_BUTTON, [this, insert](wxCommandEvent&) {
      // The typed text goes to the logic before the menu is built, so both the menu and the
      // command start from the current expression.
      TransferOut();
      const auto id = designer_ui::PopupAtTopRight(*insert, logic_.BuildInsertMenu());
      // Closing the menu without a choice gives no id and runs no command; the focus returns to
      // the editor either way.
      if (id) CallLogic([&] { logic_.OnCommand(*id); });
      editor_->SetFocus();
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(editor_, 1, wxALL | wxEXPAND, 8);
    sizer->Add(insert, 0, wxRIGHT | wxALIGN_RIGHT, 8);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }
  // Runs before the members are destroyed, so the logic lets go of the pointer while edit_ still
  // exists.
  ~CAdvancedExpressionDlgWindow() override { logic_.SetEdit(nullptr); }

 protected:
  void TransferIn() override { designer_ui::SetEditorText(*editor_, logic_.m_expression); }
  void TransferOut() override { logic_.m_expression = edit_->GetText(); }
  // A refresh reloads the whole text, so anything typed since the last TransferOut gives way to
  // what m_expression holds.
  void RefreshFromLogic() override { TransferIn(); }

 private:
  CAdvancedExpressionDlg& logic_;
  wxStyledTextCtrl* editor_;
  std::unique_ptr<designer_ui::CStcDialogEdit> edit_;
};

}  // namespace

void RegisterAdvancedExpressionWindow() {
  pelmaris::ui::RegisterDialogWindow<CAdvancedExpressionDlg, CAdvancedExpressionDlgWindow>();
}
