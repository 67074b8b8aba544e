/*
 * Edits the destination file and the dependencies flag of a copy action. TransferIn fills the
 * controls from the logic's settings and TransferOut reads them back, both finding the controls by
 * ID. Browsing runs the two around the file chooser, so the settings and the controls agree before
 * and after it.
 */
#include "dashboard/shell/ui/CopyToFolderDlgWindow.h"

#include <wx/stattext.h>

#include "dashboard/shell/ui/DialogFields.h"
#include "platform/ui/expression_editor.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/wx_text.h"

CCopyToFolderDlgWindow::CCopyToFolderDlgWindow(wxWindow* parent, CCopyToFolderDlg& logic)
    : DialogWindow(parent, logic, "Copy To Folder"), m_logic(logic) {
  wxStyledTextCtrl* dest = pelmaris::ui::MakeExpressionEditor(this, CCopyToFolderDlg::IDC_DEST_FILE, true);
  // Widens the field to at least 440 pixels while keeping the editor's own minimum height.
  dest->SetMinSize(wxSize(440, dest->GetMinHeight()));
  // The callback gives the button a way to store the current controls in the settings. It captures
  // this window, which is why the button object is a member that goes away with it.
  m_variables = std::make_unique<CVariableButton>(this, logic, dest, [this] { TransferOut(); });
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(dest, 1, wxEXPAND);
  row->Add(m_variables->GetButton(), 0, wxLEFT, 4);
  auto* browse = new wxButton(this, CCopyToFolderDlg::IDC_BROWSE, "Browse...");
  browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { pelmaris::ui::RunGuarded([this] { OnBrowse(); }); });
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Destination file:"), 0, wxLEFT | wxTOP | wxRIGHT, 10);
  sizer->Add(row, 0, wxALL | wxEXPAND, 10);
  sizer->Add(browse, 0, wxLEFT, 10);
  sizer->Add(new wxCheckBox(this, CCopyToFolderDlg::IDC_COPY_DEPENDENCIES, "Copy Dependencies too"), 0, wxALL, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
}

void CCopyToFolderDlgWindow::TransferIn() {
  PutText(this, CCopyToFolderDlg::IDC_DEST_FILE, m_logic.m_settings.destFile);
  PutCheck(this, CCopyToFolderDlg::IDC_COPY_DEPENDENCIES, m_logic.m_settings.copyDependencies);
}

void CCopyToFolderDlgWindow::TransferOut() {
  m_logic.m_settings.destFile = TakeText(this, CCopyToFolderDlg::IDC_DEST_FILE);
  m_logic.m_settings.copyDependencies = TakeCheck(this, CCopyToFolderDlg::IDC_COPY_DEPENDENCIES);
}

void CCopyToFolderDlgWindow::OnBrowse() {
  // Saves the controls first: the chooser is given the path as typed, and the TransferIn below
  // would otherwise put back an outdated check box state.
  TransferOut();
  // The page is written over at each run, so an existing file is taken without a question.
  const std::optional<wxString> path = pelmaris::ui::CWinAppEx::Get()->GetUiServices().ChooseFile(
      {false, "Destination file", "HTML files (*.htm;*.html)|*.htm;*.html|All files (*.*)|*.*",
       pelmaris::ui::ToWx(m_logic.m_settings.destFile), "htm", false},
      this);
  // No path means no file was chosen; the settings already match the controls, so nothing has to
  // be restored.
  if (!path) return;
  m_logic.m_settings.destFile = pelmaris::ui::ToCString(*path);
  TransferIn();
}
