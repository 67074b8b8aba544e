/*
 * Shows a palette as a colour list beside a column of command buttons, while the logic object
 * holds the colours and the selection. List and button events are passed to the logic through
 * CallLogic, and RefreshFromLogic rebuilds the list from the logic's state. The window keeps no
 * colours of its own, so a change made to the list alone would be lost at the next rebuild.
 */
#include "dashboard/shell/ui/ColorPaletteDlgWindow.h"

#include <wx/button.h>
#include <wx/sizer.h>

namespace {

struct ButtonSpec {
  int id;
  const char* text;
  // A member pointer in the table lets one loop create and bind the buttons; a new command needs
  // just a new row.
  void (CColorPaletteDlg::*command)();
};

// In the dialog's order, top to bottom.
constexpr ButtonSpec kButtons[] = {
    {IDC_ADD_COLOR, "Add Color...", &CColorPaletteDlg::OnAddColor},
    {IDC_MODIFY_COLOR, "Modify Color...", &CColorPaletteDlg::OnModifyColor},
    {IDC_DELETE_COLOR, "Delete Color", &CColorPaletteDlg::OnDeleteColor},
    {IDC_MOVE_COLOR_UP, "Move Color Up", &CColorPaletteDlg::OnMoveColorUp},
    {IDC_MOVE_COLOR_DOWN, "Move Color Down", &CColorPaletteDlg::OnMoveColorDown},
    {IDC_DELETE_ALL_COLORS, "Delete All Colors", &CColorPaletteDlg::OnDeleteAllColors},
    {IDC_COPY_PALETTE, "Copy Palette", &CColorPaletteDlg::OnCopyPalette},
    {IDC_PASTE_PALETTE, "Paste Palette", &CColorPaletteDlg::OnPastePalette},
};

constexpr int kItemHeight = 20;

}  // namespace

CColorPaletteDlgWindow::CColorPaletteDlgWindow(wxWindow* parent, CColorPaletteDlg& logic)
    : DialogWindow(parent, logic, "Color Palette"), m_logic(logic) {
  m_wndColorList = new CListBoxEBX(this, IDC_COLOR_LIST);
  m_wndColorList->m_nItemHeight = kItemHeight;
  m_wndColorList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
    // The commands take no index and a rebuild restores the selection from the logic, so a row
    // picked here has to be stored there at once.
    CallLogic([this] { m_logic.SetCurSel(m_wndColorList->GetSelection()); });
  });
  m_wndColorList->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { Run(&CColorPaletteDlg::OnModifyColor); });

  auto* buttons = new wxBoxSizer(wxVERTICAL);
  for (const ButtonSpec& spec : kButtons) {
    auto* button = new wxButton(this, spec.id, spec.text);
    // The command is copied into the handler, which outlives the loop's reference to the table
    // row.
    button->Bind(wxEVT_BUTTON, [this, command = spec.command](wxCommandEvent&) { Run(command); });
    buttons->Add(button, 0, wxEXPAND | wxBOTTOM, 4);
  }
  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  columns->Add(m_wndColorList, 1, wxEXPAND | wxRIGHT, 8);
  columns->Add(buttons, 0);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(columns, 1, wxEXPAND | wxALL, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALIGN_RIGHT | wxALL, 8);
  SetSizerAndFit(sizer);
  // Another program may have changed the clipboard when the dialog comes back to the front.
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    // Skipping lets wxWidgets carry on with its own activation handling, such as giving the focus
    // back to a child control.
    event.Skip();
    if (event.GetActive()) m_logic.UpdateDialogControls();
  });
}

void CColorPaletteDlgWindow::Run(void (CColorPaletteDlg::*command)()) {
  // The logic is captured itself: GCC's type check misreads a member reached through `this` here.
  CallLogic([&logic = m_logic, command] { (logic.*command)(); });
}

// The first fill is the same full rebuild as a later refresh.
void CColorPaletteDlgWindow::TransferIn() { RefreshFromLogic(); }

void CColorPaletteDlgWindow::RefreshFromLogic() {
  m_wndColorList->DeleteAllItems();
  const CArray<unsigned>& colors = m_logic.GetListColors();
  for (int color_idx = 0; color_idx < colors.GetSize(); ++color_idx) m_wndColorList->InsertColorItem(color_idx, colors[color_idx]);
  // Comes last because the row must exist before it can be selected, and clearing the list dropped
  // the old selection.
  m_wndColorList->SetSelection(m_logic.GetCurSel());
}

void RegisterColorPaletteWindow() {
  pelmaris::ui::RegisterDialogWindow<CColorPaletteDlg, CColorPaletteDlgWindow>();
}
