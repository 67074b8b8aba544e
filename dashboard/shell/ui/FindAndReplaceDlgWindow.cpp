/*
 * Offers the file references found in a template as a checkable list, each with its proposed
 * replacement, and hands the user's choice back to the logic. Row n of the list stands for entry n
 * of m_arrSearch and m_arrChecked: TransferIn fills the rows in that order, and TransferOut reads
 * only the check marks back by the same numbers.
 */
#include "dashboard/shell/ui/FindAndReplaceDlgWindow.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "dashboard/shell/TemplateScan.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToWx;

CFindAndReplaceDlgWindow::CFindAndReplaceDlgWindow(wxWindow* parent, CFindAndReplaceDlg& logic)
    : DialogWindow(parent, logic, "Find And Replace"), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  for (const char* line : {"It seems that this file contains images or other files that are not in the current folder.",
                           "Pelmaris Dashboard requires images and other files to be in the current folder.",
                           "Check or uncheck the following lines to automatically replace the first string by the second one in the code:"}) {
    auto* text = new wxStaticText(this, wxID_ANY, line);
    text->Wrap(460);
    sizer->Add(text, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  }
  m_list = new wxListCtrl(this, CFindAndReplaceDlg::IDC_LIST, wxDefaultPosition, wxSize(460, 160), wxLC_REPORT | wxBORDER_SUNKEN);
  // Without this call the list has no boxes for CheckItem and IsItemChecked in the transfers to
  // work on.
  m_list->EnableCheckBoxes();
  m_list->AppendColumn("Search string", wxLIST_FORMAT_LEFT, 220);
  m_list->AppendColumn("Replace string", wxLIST_FORMAT_LEFT, 200);
  sizer->Add(m_list, 1, wxALL | wxEXPAND, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  auto* replace = new wxButton(this, IDOK, "Replace");
  replace->SetDefault();
  buttons->Add(replace, 0, wxALL, 4);
  buttons->Add(new wxButton(this, IDCANCEL, "Skip"), 0, wxALL, 4);
  sizer->Add(buttons, 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
}

void CFindAndReplaceDlgWindow::TransferIn() {
  m_list->DeleteAllItems();
  for (int row = 0; row < m_logic.m_arrSearch.GetSize(); ++row) {
    const CString& search = m_logic.m_arrSearch[row];
    m_list->InsertItem(row, ToWx(search));
    m_list->SetItem(row, 1, ToWx(FileNamePart(search)));
    // m_arrChecked may be shorter than m_arrSearch; a row without a flag starts unchecked. With
    // three references and two flags, row 2 fails the size test before the vector is indexed.
    m_list->CheckItem(row, row < static_cast<int>(m_logic.m_arrChecked.size()) && m_logic.m_arrChecked[static_cast<std::size_t>(row)]);
  }
}

void CFindAndReplaceDlgWindow::TransferOut() {
  // Sizing to the row count first gives every row a flag, whatever length the vector had.
  m_logic.m_arrChecked.assign(static_cast<std::size_t>(m_list->GetItemCount()), false);
  for (int row = 0; row < m_list->GetItemCount(); ++row) m_logic.m_arrChecked[static_cast<std::size_t>(row)] = m_list->IsItemChecked(row);
}
