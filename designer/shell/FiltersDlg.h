#pragma once
// The filter criteria manager: shows one list of criteria as a tree that reads like the
// condition (groups joined by OR, criteria of a group by AND) and adds, modifies, deletes and
// regroups them. Every change goes into the model at once.
#include <vector>

#include "designer/model/TarnwickDoc.h"
#include "designer/shell/PopupMenuItem.h"
#include "platform/core/dialog_logic.h"

struct CFilterTreeRow {
  CString text;
  int parent = -1;              // row index of the parent item; -1 at the top
  CCriteria* criteria = nullptr;  // only the description items carry one
};

class CFiltersDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 254;
  static constexpr int IDC_TREE = 1171;
  static constexpr int IDC_ADD = 1175;
  static constexpr int IDC_MODIFY = 1176;
  static constexpr int IDC_DELETE = 1149;
  static constexpr int IDC_MOVE_UP = 1173;
  static constexpr int IDC_MOVE_DOWN = 1174;
  static constexpr UINT_PTR kAutoAddTimer = 1;
  static constexpr unsigned kAutoAddDelayMs = 10;

  CFiltersDlg(CCriterias* criterias, const std::vector<CTable*>& tables);

  bool OnInitDialog() override;
  void OnTimer(UINT_PTR timer_id) override;

  CPopupMenu BuildAddMenu() const;
  // A field of the Add menu; false for other ids.
  bool OnCommand(UINT id);
  void AddCriterionOnField(CField* field);
  void OnModify();
  void OnDelete();
  void OnMoveUp();
  void OnMoveDown();

  const std::vector<CFilterTreeRow>& GetRows() const { return m_rows; }
  // The tree's selection (-1 none); the buttons follow it.
  void SetSelectedRow(int row);
  int GetSelectedRow() const { return m_selectedRow; }

  CCriterias* m_pCriterias;
  std::vector<CTable*> m_pTables;
  CTarnwickDoc* m_pDoc = nullptr;
  CString m_title;
  CField* m_pAutoAddField = nullptr;

 private:
  void RebuildTree();
  void UpdateDialogControls();
  CCriteria* SelectedCriteria() const;
  bool EditDateCriteria(CCriteria& criteria);
  bool EditOtherCriteria(CCriteria& criteria);
  bool EditCriteria(CCriteria& criteria);
  void MoveSelected(int step, const CString& question);

  std::vector<CFilterTreeRow> m_rows;
  int m_selectedRow = -1;
};
