#pragma once
// The ranges of a ranges step: a sorted list with Add, Modify and Delete; a new step first
// proposes an evenly stepped set.
#include <memory>
#include <vector>

#include "designer/model/Range.h"
#include "designer/model/TransformationGroupRanges.h"
#include "platform/core/collections.h"
#include "platform/core/dialog_logic.h"

class CGroupIntoRangesDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 296;
  static constexpr int IDC_RANGES = 1222;
  static constexpr int IDC_ADD = 1175;
  static constexpr int IDC_MODIFY = 1176;
  static constexpr int IDC_DELETE = 1149;
  static constexpr UINT_PTR kProposeTimer = 1;
  // A zero or tiny step must not fill memory.
  static constexpr int kMaxProposedRows = 1000;

  explicit CGroupIntoRangesDlg(int new_set);

  // Copies of the step's ranges; after OK they move back into the step (the dialog keeps none).
  void LoadFromStep(const CTransformationGroupRanges& step);
  void StoreToStep(CTransformationGroupRanges& step);

  // Takes the ranges of m_arrRanges into the list; a new set arms the proposal.
  bool OnInitDialog() override;
  void OnTimer(UINT_PTR timer_id) override;
  // The list in order into m_arrRanges.
  bool OnOK() override;

  void OnAdd();
  void OnModify();
  void OnDelete();
  // "Init Ranges", then the proposed ranges replace nothing: they are appended and sorted.
  void ProposeRanges();

  int GetRowCount() const { return static_cast<int>(m_rows.size()); }
  const CRange& GetRow(int row) const { return *m_rows[static_cast<std::size_t>(row)]; }
  void SetSelection(std::vector<int> rows);
  const std::vector<int>& GetSelection() const { return m_selection; }

  // Upper bound only, both bounds by lower bound, no bound, lower bound only; stable.
  static bool RangeSortsBefore(const CRange& first, const CRange& second);

  COwningArray<CRange> m_arrRanges;
  int m_nNewSet;
  CString m_strDecimalSymbol;  // of the user's locale; tests set another

 private:
  void SortRows();
  void UpdateButtons();

  std::vector<std::unique_ptr<CRange>> m_rows;
  std::vector<int> m_selection;
};

// A number read from the start of a text ("," taken as "."); 0 when none starts it.
double ReadLeadingNumber(const CString& text);
