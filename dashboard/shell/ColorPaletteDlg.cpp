/*
 * Edits a working copy of the palette: OnInitDialog fills the list from m_colors, the buttons
 * change only the list, and OnOK copies it back, so closing the dialog otherwise drops the edits.
 * The selection is either -1 or a valid index, and the handlers rely on that when they index the
 * list. Changes that can affect a button end in UpdateDialogControls, directly or through
 * SetCurSel.
 */
#include "dashboard/shell/ColorPaletteDlg.h"

#include <utility>

bool CColorPaletteDlg::OnInitDialog() {
  m_listColors.Copy(m_colors);
  m_nCurSel = -1;
  UpdateDialogControls();
  return true;
}

bool CColorPaletteDlg::OnOK() {
  m_colors.Copy(m_listColors);
  return true;
}

void CColorPaletteDlg::SetCurSel(int index) {
  // An index outside the list clears the selection instead of being stored.
  m_nCurSel = index >= 0 && index < m_listColors.GetSize() ? index : -1;
  UpdateDialogControls();
}

void CColorPaletteDlg::OnAddColor() {
  const std::optional<unsigned> color = m_services.chooseColor(0);
  if (!color) return;
  m_listColors.Add(*color);
  // If the last colour was selected, it now has one below it, so Move Down must become available.
  UpdateDialogControls();
}

void CColorPaletteDlg::OnModifyColor() {
  if (m_nCurSel < 0) return;
  const std::optional<unsigned> color = m_services.chooseColor(m_listColors[m_nCurSel]);
  // Neither the count nor the selection changes here, so the buttons need no update.
  if (color) m_listColors[m_nCurSel] = *color;
}

void CColorPaletteDlg::OnDeleteColor() {
  if (m_nCurSel < 0) return;
  m_listColors.RemoveAt(m_nCurSel);
  // The old index would now mean the next colour, or lie past the end.
  SetCurSel(-1);
}

void CColorPaletteDlg::SwapWithSelected(int other) {
  std::swap(m_listColors[m_nCurSel], m_listColors[other]);
  // The selection follows the moved colour: moving index 2 up swaps it with 1 and selects 1, so
  // repeated clicks carry the same colour on.
  SetCurSel(other);
}

void CColorPaletteDlg::OnMoveColorUp() {
  if (m_nCurSel > 0) SwapWithSelected(m_nCurSel - 1);
}

void CColorPaletteDlg::OnMoveColorDown() {
  if (m_nCurSel >= 0 && m_nCurSel + 1 < m_listColors.GetSize()) SwapWithSelected(m_nCurSel + 1);
}

void CColorPaletteDlg::OnDeleteAllColors() {
  if (AfxMessageBox(u"Are you sure you want to delete all colors in this palette ?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
    return;
  }
  m_listColors.RemoveAll();
  SetCurSel(-1);
}

void CColorPaletteDlg::OnCopyPalette() {
  switch (m_services.putPaletteRecord(MakePaletteRecord(m_listColors), JoinPalette(m_listColors))) {
    case ClipboardPut::CannotOpen: AfxMessageBox(u"Cannot open the Clipboard"); break;
    case ClipboardPut::CannotEmpty: AfxMessageBox(u"Cannot empty the Clipboard"); break;
    case ClipboardPut::Done: break;
  }
  // A successful copy leaves a record on the clipboard, which lets Paste become available at once.
  UpdateDialogControls();
}

void CColorPaletteDlg::OnPastePalette() {
  const auto record = m_services.paletteRecord();
  if (!record) return;
  // The colours are added after the existing ones; a malformed record adds nothing, so the result
  // needs no separate handling.
  ReadPaletteRecord(*record, m_listColors);
  UpdateDialogControls();
}

void CColorPaletteDlg::UpdateDialogControls() {
  const bool selected = m_nCurSel >= 0;
  EnableControl(IDC_MODIFY_COLOR, selected);
  EnableControl(IDC_DELETE_COLOR, selected);
  EnableControl(IDC_MOVE_COLOR_UP, m_nCurSel >= 1);
  EnableControl(IDC_MOVE_COLOR_DOWN, selected && m_nCurSel + 1 < m_listColors.GetSize());
  EnableControl(IDC_PASTE_PALETTE, m_services.hasPaletteRecord());
}
