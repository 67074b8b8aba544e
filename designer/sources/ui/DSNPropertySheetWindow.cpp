/*
 * Shows the system and user data sources as two notebook pages and keeps the logic object's active
 * page and selected rows in step with what the user clicks. MakePage builds both pages alike and
 * ties each to its own page object. Rows are copied from the logic into a list when that list is
 * empty or refreshed, so a row's index in the list is also its index in m_rows.
 */
#include "designer/sources/ui/DSNPropertySheetWindow.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "designer/sources/SourcesIds.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToWx;

namespace {

constexpr int kListWidth = 460;

// Gives -1 when no row is selected, and that value is passed on to m_nSelected as it is.
int SelectedItem(const wxListCtrl* list) {
  return static_cast<int>(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

}  // namespace

CDSNPropertySheetWindow::CDSNPropertySheetWindow(wxWindow* parent, CDSNPropertySheet& logic)
    : DialogWindow(parent, logic, "ODBC Data Sources"), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_pages = new wxNotebook(this, wxID_ANY);
  // The order of the pages matters: m_nActivePage is the notebook index, so 0 is the system page
  // and 1 the user page.
  m_pages->AddPage(MakePage(m_logic.m_pageSystem, m_systemList), "System DSN");
  m_pages->AddPage(MakePage(m_logic.m_pageUser, m_userList), "User DSN");
  sizer->Add(m_pages, 1, wxALL | wxEXPAND, 8);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
  m_pages->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
    m_logic.m_nActivePage = event.GetSelection();
    event.Skip();
  });
}

// The list is returned through the reference, but the handlers copy the pointer, so it must be
// created before they are bound. The page is captured by reference and has to outlive the window.
wxWindow* CDSNPropertySheetWindow::MakePage(CPSParent& page, wxListCtrl*& list) {
  auto* panel = new wxPanel(m_pages);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  list = new wxListCtrl(panel, IDC_DSN_LIST, wxDefaultPosition, wxSize(kListWidth, 260),
                        wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
  // Each column half the list's width less 10 pixels.
  list->AppendColumn("Name", wxLIST_FORMAT_LEFT, kListWidth / 2 - 10);
  list->AppendColumn("Comment", wxLIST_FORMAT_LEFT, kListWidth / 2 - 10);
  sizer->Add(list, 1, wxALL | wxEXPAND, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* administrator = new wxButton(panel, IDC_DSN_ADMINISTRATOR, "Data Source Administrator");
  auto* refresh = new wxButton(panel, IDC_DSN_REFRESH, "Refresh List");
  buttons->Add(administrator, 0, wxALL, 4);
  buttons->AddStretchSpacer();
  buttons->Add(refresh, 0, wxALL, 4);
  sizer->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 4);
  panel->SetSizer(sizer);
  const auto follow = [list, &page](wxListEvent& event) {
    page.m_nSelected = SelectedItem(list);
    event.Skip();
  };
  list->Bind(wxEVT_LIST_ITEM_SELECTED, follow);
  list->Bind(wxEVT_LIST_ITEM_DESELECTED, follow);
  list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this, list, &page](wxListEvent&) {
    // The selection is stored before the logic runs, so OnDblclkList sees the row that was
    // activated.
    page.m_nSelected = SelectedItem(list);
    CallLogic([this] { m_logic.OnDblclkList(); });
  });
  administrator->Bind(wxEVT_BUTTON, [this, &page](wxCommandEvent&) { CallLogic([&page] { page.OnAdministrator(); }); });
  refresh->Bind(wxEVT_BUTTON, [this, list, &page](wxCommandEvent&) {
    CallLogic([&page] { page.FillDataSourceList(); });
    // The logic only refills m_rows, so the list has to be redrawn from it afterwards.
    ShowRows(page, list);
  });
  return panel;
}

void CDSNPropertySheetWindow::ShowRows(const CPSParent& page, wxListCtrl* list) {
  list->DeleteAllItems();
  for (size_t row_idx = 0; row_idx < page.m_rows.size(); ++row_idx) {
    const long item = list->InsertItem(static_cast<long>(row_idx), ToWx(page.m_rows[row_idx].name));
    list->SetItem(item, 1, ToWx(page.m_rows[row_idx].comment));
  }
}

void CDSNPropertySheetWindow::TransferIn() { m_pages->SetSelection(m_logic.m_nActivePage); }

void CDSNPropertySheetWindow::TransferOut() {
  m_logic.m_nActivePage = m_pages->GetSelection();
  m_logic.m_pageSystem.m_nSelected = SelectedItem(m_systemList);
  m_logic.m_pageUser.m_nSelected = SelectedItem(m_userList);
}

// The lists are filled once the logic read the data sources.
void CDSNPropertySheetWindow::RefreshFromLogic() {
  // Filling only an empty list keeps later refreshes from clearing the user's selection.
  if (m_systemList->GetItemCount() == 0) ShowRows(m_logic.m_pageSystem, m_systemList);
  if (m_userList->GetItemCount() == 0) ShowRows(m_logic.m_pageUser, m_userList);
}
