/*
 * Edits the link between two tables: a table and a field on each side, plus one of three join
 * types with its description. RefreshFromLogic fills the lists, descriptions and title from the
 * logic. Picking another table stores the current state, tells the logic, and the lists are then
 * shown again from its arrays. TransferOut covers the fields and the join type, while the table
 * indexes are stored only by the two choice handlers.
 */
#include "designer/sources/ui/JoinPropertiesDlgWindow.h"

#include <wx/sizer.h>

#include "designer/sources/SourcesIds.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToWx;

namespace {

constexpr int kDescriptionWidth = 500;

// Refills a choice and restores its selection by index, so selected has to be a position in items.
// A negative value of any size, -5 as well as -1, leaves nothing selected.
template <class Item, class NameOf>
void ShowItems(wxChoice* choice, const std::vector<Item*>& items, int selected, NameOf name_of) {
  choice->Clear();
  for (const Item* item : items) choice->Append(ToWx(name_of(*item)));
  choice->SetSelection(selected < 0 ? wxNOT_FOUND : selected);
}

}  // namespace

CJoinPropertiesDlgWindow::CJoinPropertiesDlgWindow(wxWindow* parent, CJoinPropertiesDlg& logic)
    : DialogWindow(parent, logic, "Link properties"), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(2, wxSize(12, 4));
  grid->AddGrowableCol(0);
  grid->AddGrowableCol(1);
  m_table = AddChoice(grid, "Table:", IDC_TABLE);
  m_field = AddChoice(grid, "Field:", IDC_FIELD);
  m_relatedTable = AddChoice(grid, "Related table:", IDC_RELATED_TABLE);
  m_relatedField = AddChoice(grid, "Related field:", IDC_RELATED_FIELD);
  sizer->Add(grid, 0, wxALL | wxEXPAND, 10);
  auto* joins = new wxFlexGridSizer(2, wxSize(8, 10));
  // Same order as the join types' radios: inner (1:), all of the table (2:), all related (3:).
  const struct {
    int radio;
    int text;
    const char* label;
    // Address of the member that receives the control, so that one loop can create all three rows
    // and still set m_inner, m_left and m_right.
    wxRadioButton** button;
    wxStaticText** description;
  } rows[] = {{IDC_JOIN_INNER, IDC_INNER_TEXT, "1:", &m_inner, &m_innerText},
              {IDC_JOIN_LEFT, IDC_LEFT_TEXT, "2:", &m_left, &m_leftText},
              {IDC_JOIN_RIGHT, IDC_RIGHT_TEXT, "3:", &m_right, &m_rightText}};
  // wxRB_GROUP on the first button opens a group that the radio buttons created next join, so the
  // inner row must stay first.
  for (const auto& row : rows) {
    *row.button = new wxRadioButton(this, row.radio, row.label, wxDefaultPosition, wxDefaultSize,
                                    row.radio == IDC_JOIN_INNER ? wxRB_GROUP : 0);
    *row.description = new wxStaticText(this, row.text, "", wxDefaultPosition, wxSize(kDescriptionWidth, 36));
    joins->Add(*row.button, 0, wxALIGN_TOP);
    joins->Add(*row.description, 1, wxEXPAND);
  }
  sizer->Add(joins, 0, wxALL | wxEXPAND, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
  // The user's picks reach the logic first, so that the other side keeps its field.
  m_table->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    TransferOut();
    // TransferOut does not copy the table index, so it is stored here before the logic reacts to
    // it.
    m_logic.m_nTable = m_table->GetSelection();
    CallLogic([this] { m_logic.OnSelchangeTable(); });
  });
  m_relatedTable->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    TransferOut();
    m_logic.m_nRelatedTable = m_relatedTable->GetSelection();
    CallLogic([this] { m_logic.OnSelchangeRelatedTable(); });
  });
}

wxChoice* CJoinPropertiesDlgWindow::AddChoice(wxSizer* grid, const wxString& label, int id) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxStaticText(this, wxID_ANY, label));
  auto* choice = new wxChoice(this, id, wxDefaultPosition, wxSize(260, -1));
  column->Add(choice, 0, wxEXPAND);
  grid->Add(column, 1, wxEXPAND);
  return choice;
}

// 1 ticks left, 2 ticks right and everything else ticks inner. A value of 0 thus shows as inner,
// and TransferOut then stores 3 for it.
void CJoinPropertiesDlgWindow::TransferIn() {
  m_left->SetValue(m_logic.m_nJoinType == 1);
  m_right->SetValue(m_logic.m_nJoinType == 2);
  m_inner->SetValue(m_logic.m_nJoinType != 1 && m_logic.m_nJoinType != 2);
}

// A choice with nothing selected gives wxNOT_FOUND, -1, which goes into the logic as it is.
void CJoinPropertiesDlgWindow::TransferOut() {
  m_logic.m_nField = m_field->GetSelection();
  m_logic.m_nRelatedField = m_relatedField->GetSelection();
  if (m_inner->GetValue()) m_logic.m_nJoinType = 3;
  else if (m_left->GetValue()) m_logic.m_nJoinType = 1;
  else if (m_right->GetValue()) m_logic.m_nJoinType = 2;
}

void CJoinPropertiesDlgWindow::RefreshFromLogic() {
  const auto table_name = [](const CTable& table) { return table.m_strDisplayName; };
  const auto field_name = [](const CField& field) { return field.m_strName; };
  ShowItems(m_table, m_logic.m_arrTables, m_logic.m_nTable, table_name);
  ShowItems(m_relatedTable, m_logic.m_arrTables, m_logic.m_nRelatedTable, table_name);
  ShowItems(m_field, m_logic.m_arrFields, m_logic.m_nField, field_name);
  ShowItems(m_relatedField, m_logic.m_arrRelatedFields, m_logic.m_nRelatedField, field_name);
  for (auto [label, text] : {std::pair{m_innerText, &m_logic.m_strInnerText}, std::pair{m_leftText, &m_logic.m_strLeftText},
                             std::pair{m_rightText, &m_logic.m_strRightText}}) {
    // Wrap puts line breaks into the label itself, so the full text is set again before each wrap.
    label->SetLabel(ToWx(*text));
    label->Wrap(kDescriptionWidth);
  }
  // The descriptions may now need a different number of lines, so the sizers arrange them again.
  Layout();
  if (!m_logic.m_strCaption.IsEmpty()) SetTitle(ToWx(m_logic.m_strCaption));
}
