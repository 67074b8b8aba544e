// The favorites commands of the document.
#include "browser/document/AddToFavoritesDlg.h"
#include "browser/document/CommandIds.h"
#include "browser/document/OrganizeFavoritesDlg.h"
#include "browser/document/PelmarisReaderDoc.h"
#include "platform/core/file.h"
#include "platform/core/ui_services.h"

using pelmaris::core::FileExists;

// Runs the favorites commands against one list file whose path comes from GetFavoritesPath; the
// list is loaded again for each command and not kept in the document. Commands that change the
// list load it through this method first and stop when it fails, so a list that could not be read
// is not replaced by a shorter one. An empty path counts as success here and makes SaveFavorites
// do nothing. Applying a favorite only reads the file, then replaces the pivot state and redraws.
bool CPelmarisReaderDoc::LoadFavoritesForChange(CCubeFavorites& favorites, const CString& path) const {
  if (path.IsEmpty() || favorites.Load(path)) return true;
  AfxMessageBox(u"The favorites file " + path + u" could not be read; it was left unchanged.");
  return false;
}

void CPelmarisReaderDoc::SaveFavorites(CCubeFavorites& favorites, const CString& path) const {
  if (path.IsEmpty()) return;
  if (!favorites.Save(path)) AfxMessageBox(u"Could not save " + path + u".");
}

void CPelmarisReaderDoc::OnAddToFavorites() {
  CAddToFavoritesDlg dialog(u"Add to Favorites");
  if (RunModal(dialog) != IDOK) return;
  const CString path = GetFavoritesPath();
  CCubeFavorites favorites;
  if (!LoadFavoritesForChange(favorites, path)) return;
  bool has_default = false;
  // The new favorite becomes the default only if no stored one is: an empty list gives it 1, a
  // list with a default gives it 0.
  for (const auto& state : favorites.m_States) has_default = has_default || state->m_bDefault != 0;
  // The name is set on the document before the copy is taken, so it is already part of the copied
  // state; this also adds a history entry.
  SetStateName(dialog.m_strName);
  auto added = std::make_unique<CCubeState>();
  added->CopyFrom(m_State);
  added->m_bDefault = has_default ? 0 : 1;
  // Name order ignoring case; an equal name goes after the ones already there.
  int position = favorites.m_States.GetSize();
  // With Alpha, Beta, Gamma stored, a new "beta" first compares lower at Gamma and goes to index
  // 2.
  for (int state_idx = 0; state_idx < favorites.m_States.GetSize(); ++state_idx) {
    if (dialog.m_strName.CompareNoCase(favorites.m_States.GetAt(state_idx)->m_strName) < 0) {
      position = state_idx;
      break;
    }
  }
  favorites.m_States.InsertAt(position, std::move(added));
  SaveFavorites(favorites, path);
}

void CPelmarisReaderDoc::OnOrganizeFavorites() {
  const CString path = GetFavoritesPath();
  if (!FileExists(path)) {
    AfxMessageBox(u"There is no favorites for this cube");
    return;
  }
  COrganizeFavoritesDlg dialog;
  if (!LoadFavoritesForChange(dialog.m_Favorites, path)) return;
  if (RunModal(dialog) != IDOK) return;
  SaveFavorites(dialog.m_Favorites, path);
  // If the current state's favorite was deleted or renamed in the dialog, the state must stop
  // carrying its name.
  if (!dialog.m_Favorites.ContainsName(GetStateName())) SetStateName(CString());
}

bool CPelmarisReaderDoc::CanOrganizeFavorites() const {
  if (GetPathName().IsEmpty()) return false;
  const CString path = GetFavoritesPath();
  if (!FileExists(path)) return false;
  CCubeFavorites favorites;
  favorites.Load(path);
  return !favorites.m_States.IsEmpty();
}

void CPelmarisReaderDoc::OnApplyFavorite(UINT id) {
  // The command id encodes the position: ID_FAVORITE_FIRST + 2 is the third favorite. The file may
  // have changed since the menu was built, hence the bounds check after loading.
  const int index = static_cast<int>(id) - static_cast<int>(ID_FAVORITE_FIRST);
  if (index < 0) return;
  const CString path = GetFavoritesPath();
  if (!FileExists(path)) return;
  CCubeFavorites favorites;
  favorites.Load(path);
  if (index >= favorites.m_States.GetSize()) return;
  CCubeState safe;
  safe.CopyFrom(*favorites.m_States.GetAt(index));
  SanitizeState(safe, GetPathName());
  // Pushing to the history lets the user go back to the state shown before the favorite.
  ApplyState(safe, true);
  ShowCurrentView();
  UpdateAllViews(nullptr);
}
