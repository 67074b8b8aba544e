#pragma once
// The colour palette dialog: a list of colours to add, change, delete, reorder, copy and
// paste; m_colors in, and out after OK.
#include "dashboard/engine/DashboardServices.h"
#include "dashboard/shell/ColorPalette.h"
#include "platform/core/dialog_logic.h"

inline constexpr UINT IDD_COLOR_PALETTE = 404;
inline constexpr int IDC_COLOR_LIST = 1062;
inline constexpr int IDC_ADD_COLOR = 1059;
inline constexpr int IDC_MODIFY_COLOR = 1060;
inline constexpr int IDC_DELETE_COLOR = 1005;
inline constexpr int IDC_MOVE_COLOR_UP = 1065;
inline constexpr int IDC_MOVE_COLOR_DOWN = 1066;
inline constexpr int IDC_DELETE_ALL_COLORS = 1092;
inline constexpr int IDC_COPY_PALETTE = 1090;
inline constexpr int IDC_PASTE_PALETTE = 1091;

class CColorPaletteDlg : public CDialogLogic {
 public:
  // The colour chooser and the clipboard are the services'; they must outlive the dialog.
  explicit CColorPaletteDlg(const CDashboardServices& services) : CDialogLogic(IDD_COLOR_PALETTE), m_services(services) {}

  bool OnInitDialog() override;
  bool OnOK() override;

  void OnAddColor();
  void OnModifyColor();
  void OnDeleteColor();
  void OnMoveColorUp();
  void OnMoveColorDown();
  void OnDeleteAllColors();
  void OnCopyPalette();
  void OnPastePalette();
  // Sets the enabled state of the buttons that depend on the selection or the clipboard.
  void UpdateDialogControls();

  const CArray<unsigned>& GetListColors() const { return m_listColors; }
  int GetCurSel() const { return m_nCurSel; }
  void SetCurSel(int index);

  CArray<unsigned> m_colors;  // COLORREF values, in list order

 private:
  void SwapWithSelected(int other);

  const CDashboardServices& m_services;
  CArray<unsigned> m_listColors;  // what the list shows
  int m_nCurSel = -1;
};
