#pragma once
#include <memory>
#include <vector>

#include "browser/document/CubeFavorites.h"
#include "platform/core/dialog_logic.h"

// Renames, deletes and marks the default among a cube's favorites. While it runs the states
// belong to the list items; OK gives them back in list order, Cancel drops them.
class COrganizeFavoritesDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 160;
  static constexpr int IDC_TREE = 1015;
  static constexpr int IDC_RENAME = 1016;
  static constexpr int IDC_DELETE = 1017;
  static constexpr int IDC_MAKE_DEFAULT = 1018;

  struct TreeItem {
    std::unique_ptr<CCubeState> state;
    bool bold = false;  // the default favorite
  };

  COrganizeFavoritesDlg() : CDialogLogic(IDD) {}

  bool OnInitDialog() override;
  bool OnOK() override;
  bool OnCancel() override;

  // -1 selects nothing.
  void Select(int item);
  void OnRename();
  void OnDelete();
  void OnMakeDefault();

  CCubeFavorites m_Favorites;
  std::vector<TreeItem> m_Items;
  int m_nSelected = -1;

 private:
  void UpdateButtons();
};
