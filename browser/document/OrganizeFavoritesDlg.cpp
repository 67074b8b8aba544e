/*
 * Edits favorites on a list of its own. OnInitDialog moves the states out of m_Favorites into
 * m_Items, the commands change the selected item, and OnOK moves the states back. The caller has
 * to fill m_Favorites before the dialog starts; after Cancel it holds no states and must not be
 * taken for the edited list.
 */
#include "browser/document/OrganizeFavoritesDlg.h"

#include "browser/document/AddToFavoritesDlg.h"

bool COrganizeFavoritesDlg::OnInitDialog() {
  m_Items.clear();
  while (!m_Favorites.m_States.IsEmpty()) {
    // Taking the first state each time keeps the order and empties the array, which ends the loop.
    auto state = m_Favorites.m_States.Release(0);
    const bool bold = state->m_bDefault != 0;
    m_Items.push_back({std::move(state), bold});
  }
  m_nSelected = -1;
  UpdateButtons();
  return true;
}

void COrganizeFavoritesDlg::Select(int item) {
  m_nSelected = item >= 0 && item < static_cast<int>(m_Items.size()) ? item : -1;
  UpdateButtons();
}

void COrganizeFavoritesDlg::UpdateButtons() {
  for (int id : {IDC_RENAME, IDC_DELETE, IDC_MAKE_DEFAULT}) EnableControl(id, m_nSelected >= 0);
}

void COrganizeFavoritesDlg::OnRename() {
  if (m_nSelected < 0) return;
  CCubeState& state = *m_Items[static_cast<std::size_t>(m_nSelected)].state;
  CAddToFavoritesDlg dialog(u"Rename Favorite");
  dialog.m_strName = state.m_strName;
  if (RunModal(dialog) != IDOK) return;
  state.m_strName = dialog.m_strName;
}

void COrganizeFavoritesDlg::OnDelete() {
  if (m_nSelected < 0) return;
  m_Items.erase(m_Items.begin() + m_nSelected);
  // The old index would now mean the item after the deleted one, or lie past the end.
  Select(-1);
}

void COrganizeFavoritesDlg::OnMakeDefault() {
  if (m_nSelected < 0) return;
  // All marks are cleared first, so one favorite at most is the default.
  for (TreeItem& item : m_Items) {
    item.state->m_bDefault = 0;
    item.bold = false;
  }
  TreeItem& chosen = m_Items[static_cast<std::size_t>(m_nSelected)];
  chosen.state->m_bDefault = 1;
  chosen.bold = true;
}

bool COrganizeFavoritesDlg::OnOK() {
  m_Favorites.m_States.RemoveAll();
  for (TreeItem& item : m_Items) m_Favorites.m_States.Add(std::move(item.state));
  m_Items.clear();
  return true;
}

bool COrganizeFavoritesDlg::OnCancel() {
  m_Favorites.m_States.RemoveAll();
  m_Items.clear();
  return true;
}
