/*
 * Shows the dependency dialog and connects its controls to the CDependsDlg logic. List and button
 * events go to the logic through CallLogic, and RefreshFromLogic brings the entries and the
 * selection back into the list. The preview is driven from the other side: the logic calls
 * m_fnNavigate, which this window fills in.
 */
#include "dashboard/shell/ui/DependsDlgWindow.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "dashboard/engine/FileDependency.h"
#include "platform/ui/explorer1.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

CDependsDlgWindow::CDependsDlgWindow(wxWindow* parent, CDependsDlg& logic)
    : DialogWindow(parent, logic, "Dependencies"), m_logic(logic) {
  m_list = new wxListBox(this, CDependsDlg::IDC_LIST, wxDefaultPosition, wxSize(220, 300));
  m_preview = new pelmaris::ui::CExplorer1(this, CDependsDlg::IDC_PREVIEW, wxSize(420, 300), "dashboard");
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(new wxStaticText(this, wxID_ANY, "Dependencies:"), 0, wxBOTTOM, 4);
  left->Add(m_list, 1, wxEXPAND);
  auto* list_buttons = new wxBoxSizer(wxHORIZONTAL);
  list_buttons->Add(new wxButton(this, CDependsDlg::IDC_ADD, "Add..."), 0, wxRIGHT, 4);
  list_buttons->Add(new wxButton(this, CDependsDlg::IDC_REMOVE, "Remove"));
  left->Add(list_buttons, 0, wxTOP, 6);
  auto* right = new wxBoxSizer(wxVERTICAL);
  right->Add(new wxStaticText(this, wxID_ANY, "Preview:"), 0, wxBOTTOM, 4);
  right->Add(m_preview, 1, wxEXPAND);
  auto* panes = new wxBoxSizer(wxHORIZONTAL);
  panes->Add(left, 0, wxEXPAND | wxRIGHT, 10);
  panes->Add(right, 1, wxEXPAND);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(panes, 1, wxALL | wxEXPAND, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);

  m_logic.m_fnNavigate = [this](const CString& target) { m_preview->Navigate(target); };
  m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { CallLogic([this] { m_logic.OnSelChange(m_list->GetSelection()); }); });
  // Add first shows a file dialog, so it runs under RunGuarded; OnAdd enters the logic only when a
  // path was chosen.
  FindWindow(CDependsDlg::IDC_ADD)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { pelmaris::ui::RunGuarded([this] { OnAdd(); }); });
  FindWindow(CDependsDlg::IDC_REMOVE)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CallLogic([this] { m_logic.OnRemove(); }); });
}

// The callback captures this window, while the logic object is only referenced and can live on, so
// the callback is removed here.
CDependsDlgWindow::~CDependsDlgWindow() { m_logic.m_fnNavigate = nullptr; }

void CDependsDlgWindow::RefreshFromLogic() {
  wxArrayString names;
  for (const CFileDependency* entry : m_logic.GetEntries()) names.Add(ToWx(entry->m_strName));
  // Set replaces all rows and drops the selection, so it is called only when the names differ.
  if (names != m_list->GetStrings()) m_list->Set(names);
  // A negative selection means none, and a row still marked is then released. SetSelection raises
  // no list event, so this does not call back into the logic.
  if (m_logic.GetSelection() >= 0) {
    m_list->SetSelection(m_logic.GetSelection());
  } else if (m_list->GetSelection() != wxNOT_FOUND) {
    m_list->Deselect(m_list->GetSelection());
  }
}

void CDependsDlgWindow::OnAdd() {
  const std::optional<wxString> path =
      pelmaris::ui::CWinAppEx::Get()->GetUiServices().ChooseFile({true, "Add a dependency", "All files (*.*)|*.*", {}, {}}, this);
  if (path) CallLogic([&] { m_logic.OnAdd(ToCString(*path)); });
}
