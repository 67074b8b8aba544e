/*
 * Shows one table's two names and its columns in controls that cannot be typed into, and turns
 * each button except Close into a method call on the logic object. With no input to collect there
 * is no TransferOut: the logic makes the changes, and RefreshFromLogic rebuilds the names and the
 * list from its fields. The constructor has to create the buttons before it binds them, because
 * BindButton looks them up by id.
 */
#include "designer/sources/ui/FieldsDlgWindow.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "designer/sources/SourcesIds.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToWx;

namespace {

constexpr int kNameColumnWidth = 260;
constexpr int kTypeColumnWidth = 110;

}  // namespace

CFieldsDlgWindow::CFieldsDlgWindow(wxWindow* parent, CFieldsDlg& logic)
    : DialogWindow(parent, logic, "Table properties"), m_logic(logic) {
  // Same order as the logic's row images: shown, hidden, transformed.
  for (const char* art : {wxART_TICK_MARK, wxART_CROSS_MARK, wxART_EXECUTABLE_FILE}) {
    // The position of a bitmap is the number that a row's image field refers to: 0 tick, 1 cross,
    // 2 executable. The 16 by 16 size has to match m_images.
    m_images.Add(wxArtProvider::GetBitmap(art, wxART_LIST, wxSize(16, 16)));
  }
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(3, wxSize(8, 6));
  grid->AddGrowableCol(1);
  const auto add_row = [&](const wxString& label, int edit_id, const wxString& button_text, int button_id) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* edit = new wxTextCtrl(this, edit_id, "", wxDefaultPosition, wxSize(260, -1), wxTE_READONLY);
    grid->Add(edit, 1, wxEXPAND);
    grid->Add(new wxButton(this, button_id, button_text), 0, wxEXPAND);
    return edit;
  };
  m_displayName = add_row("Display name :", IDC_TABLE_NAME, "Rename...", IDC_RENAME);
  m_originalTable = add_row("Original table:", IDC_ORIGINAL_NAME, "Change...", IDC_CHANGE);
  sizer->Add(grid, 0, wxALL | wxEXPAND, 10);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Columns:"), 0, wxLEFT | wxRIGHT, 10);
  m_columns = new wxListCtrl(this, IDC_COLUMNS, wxDefaultPosition,
                             wxSize(kNameColumnWidth + kTypeColumnWidth + 30, 260),
                             wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_SORT_HEADER | wxBORDER_SUNKEN);
  // SetImageList leaves ownership with this window, so m_images is a member; AssignImageList would
  // make the control delete it.
  m_columns->SetImageList(&m_images, wxIMAGE_LIST_SMALL);
  m_columns->AppendColumn("Name", wxLIST_FORMAT_LEFT, kNameColumnWidth);
  m_columns->AppendColumn("Type", wxLIST_FORMAT_LEFT, kTypeColumnWidth);
  sizer->Add(m_columns, 1, wxALL | wxEXPAND, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, IDC_REFRESH, "Refresh..."), 0, wxALL, 4);
  buttons->Add(new wxButton(this, IDC_SHOW_HIDE, "Show / Hide..."), 0, wxALL, 4);
  buttons->AddStretchSpacer();
  auto* close = new wxButton(this, IDOK, "Close");
  close->SetDefault();
  buttons->Add(close, 0, wxALL, 4);
  sizer->Add(buttons, 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
  BindButton(IDC_RENAME, &CFieldsDlg::OnRename);
  BindButton(IDC_CHANGE, &CFieldsDlg::OnChange);
  BindButton(IDC_REFRESH, &CFieldsDlg::OnRefresh);
  BindButton(IDC_SHOW_HIDE, &CFieldsDlg::OnShowHide);
}

// The closure keeps the member pointer by value, since a click comes after this call has returned.
// The id must belong to a button that already exists as a child, or FindWindow has nothing to bind
// to.
void CFieldsDlgWindow::BindButton(int id, void (CFieldsDlg::*handler)()) {
  FindWindow(id)->Bind(wxEVT_BUTTON, [this, handler](wxCommandEvent&) { CallLogic([&] { (m_logic.*handler)(); }); });
}

void CFieldsDlgWindow::TransferIn() {
  m_displayName->SetValue(ToWx(m_logic.m_strDisplayName));
  m_originalTable->SetValue(ToWx(m_logic.m_strOriginalTable));
}

// Every button may have renamed the table, re-pointed it or changed its columns.
void CFieldsDlgWindow::RefreshFromLogic() {
  TransferIn();
  // The list is rebuilt from nothing, so a selected row does not survive a refresh.
  m_columns->DeleteAllItems();
  for (size_t row_idx = 0; row_idx < m_logic.m_rows.size(); ++row_idx) {
    const auto& row = m_logic.m_rows[row_idx];
    // The list has no sort style, so the item index equals row_idx and the logic's row order is
    // kept.
    const long item = m_columns->InsertItem(static_cast<long>(row_idx), ToWx(row.name), row.image);
    m_columns->SetItem(item, 1, ToWx(row.type));
  }
}
