/*
 * Windows for naming a query, choosing which columns show, and reading the generated SQL. The
 * constructors lay out the controls, TransferIn shows values the logic already holds, and
 * RefreshFromLogic shows what it settles later, such as the title or the column ticks. Names and
 * ticks return through TransferOut; the SQL window has none because its text is only read.
 */
#include "designer/sources/ui/QueryDialogsWindow.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "designer/sources/SourcesIds.h"
#include "platform/ui/wrapping_text_view.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

namespace {

constexpr int kDescriptionWidth = 380;

}  // namespace

CNewQueryDlgWindow::CNewQueryDlgWindow(wxWindow* parent, CNewQueryDlg& logic)
    : DialogWindow(parent, logic, "New Query"), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "Name:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  m_name = new wxTextCtrl(this, IDC_QUERY_NAME, "");
  row->Add(m_name, 1);
  sizer->Add(row, 0, wxALL | wxEXPAND, 10);
  // The description is read here and not in TransferIn, so the logic must have it before the
  // window is built. Carriage returns are removed from a copy, which leaves the logic's own text
  // as it was: CR LF becomes a single LF, one line break in the label.
  CString description = m_logic.m_strDescription;
  description.Remove(u'\r');
  auto* text = new wxStaticText(this, IDC_QUERY_DESCRIPTION, ToWx(description));
  // Wrapped before SetSizerAndFit, so that the dialog is sized for the broken lines and not for
  // one long line.
  text->Wrap(kDescriptionWidth);
  sizer->Add(text, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
}

void CNewQueryDlgWindow::TransferIn() {
  m_name->SetValue(ToWx(m_logic.m_strName));
  m_name->SelectAll();
}

void CNewQueryDlgWindow::TransferOut() { m_logic.m_strName = ToCString(m_name->GetValue()); }

// The logic chose the title while initialising.
void CNewQueryDlgWindow::RefreshFromLogic() {
  // An empty caption keeps the "New Query" title given in the constructor.
  if (!m_logic.m_strCaption.IsEmpty()) SetTitle(ToWx(m_logic.m_strCaption));
}

CShowHideColumnsDlgWindow::CShowHideColumnsDlgWindow(wxWindow* parent, CShowHideColumnsDlg& logic)
    : DialogWindow(parent, logic, "Show / Hide columns"), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Columns:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_columns = new wxListCtrl(this, IDC_COLUMN_CHECKS, wxDefaultPosition, wxSize(330, 280), wxLC_REPORT | wxBORDER_SUNKEN);
  m_columns->AppendColumn("Name", wxLIST_FORMAT_LEFT, 300);
  // Without this the items have no check boxes for CheckItem and IsItemChecked to work on.
  m_columns->EnableCheckBoxes(true);
  row->Add(m_columns, 1, wxEXPAND | wxRIGHT, 8);
  auto* side = new wxBoxSizer(wxVERTICAL);
  auto* check_all = new wxButton(this, IDC_CHECK_ALL, "Check all");
  auto* uncheck_all = new wxButton(this, IDC_UNCHECK_ALL, "Uncheck all");
  side->Add(check_all, 0, wxBOTTOM | wxEXPAND, 4);
  side->Add(uncheck_all, 0, wxEXPAND);
  row->Add(side, 0);
  sizer->Add(row, 1, wxALL | wxEXPAND, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
  check_all->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CallLogic([this] { m_logic.OnCheckAll(); }); });
  uncheck_all->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CallLogic([this] { m_logic.OnUncheckAll(); }); });
}

// Row number and index into m_arrChecked are the same, because the list is filled in the order of
// m_arrColumns and is not sorted. The array keeps its length; only its values change.
void CShowHideColumnsDlgWindow::TransferOut() {
  for (size_t column_idx = 0; column_idx < m_logic.m_arrChecked.size(); ++column_idx) {
    m_logic.m_arrChecked[column_idx] = m_columns->IsItemChecked(static_cast<long>(column_idx));
  }
}

// The ticks as the logic holds them (after initialising and after the two buttons).
void CShowHideColumnsDlgWindow::RefreshFromLogic() {
  // The names are inserted only when the count differs, so pressing a button updates the ticks
  // without emptying the list. The count alone decides, so the names must not change while it
  // stays the same.
  if (m_columns->GetItemCount() != m_logic.m_arrColumns.GetSize()) {
    m_columns->DeleteAllItems();
    for (int column_idx = 0; column_idx < m_logic.m_arrColumns.GetSize(); ++column_idx) {
      m_columns->InsertItem(column_idx, ToWx(m_logic.m_arrColumns[column_idx]));
    }
  }
  for (size_t column_idx = 0; column_idx < m_logic.m_arrChecked.size(); ++column_idx) {
    m_columns->CheckItem(static_cast<long>(column_idx), m_logic.m_arrChecked[column_idx]);
  }
}

CSQLQueryDlgWindow::CSQLQueryDlgWindow(wxWindow* parent, CSQLQueryDlg& logic)
    : DialogWindow(parent, logic, "SQL Query", wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, "This is the SQL Query that Pelmaris generates to collect the data for "
                                              "the cube:"),
             0, wxLEFT | wxRIGHT | wxTOP, 10);
  m_sql = pelmaris::ui::MakeWrappingTextView(this, IDC_SQL_TEXT, wxSize(620, 360));
  // Proportion 1 hands the extra height to the text when the user drags the resize border.
  sizer->Add(m_sql, 1, wxALL | wxEXPAND, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  auto* close = new wxButton(this, IDOK, "Close");
  close->SetDefault();
  buttons->Add(close, 0, wxALL, 4);
  sizer->Add(buttons, 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
}

void CSQLQueryDlgWindow::TransferIn() { pelmaris::ui::ShowWrappingText(*m_sql, m_logic.m_strSql); }
