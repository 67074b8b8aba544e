#pragma once
// The wizard's grid: a virtual list whose user chooses a whole column, never a row. The
// chosen column shows in the highlight colours: the generic list of this toolkit ignores
// per-column attributes, so the grid paints that column itself before the list paints the rest.
#include <functional>

#include <wx/listctrl.h>

#include "designer/textfiles/TextListData.h"

class CTextListCtrl : public wxListCtrl {
 public:
  // Cells longer than this are cut for display only (a line may be megabytes long).
  static constexpr int kMaxCellChars = 1000;

  CTextListCtrl(wxWindow* parent, int id, CTextListData& data);

  // Called for a chosen column: later for a header click (message 1027 is posted), at once
  // for SelectColumn (sent).
  void SetColumnChosenHandler(std::function<void(int column)> handler) { m_onColumnChosen = std::move(handler); }
  // Rebuilds columns and rows from the data.
  void Reload();
  void SelectColumn(int column);
  // Shows the chosen column's title again after the data changed it.
  void UpdateSelectedColumnTitle();

 protected:
  wxString OnGetItemText(long item, long column) const override;

 private:
  void OnHeaderClick(wxListEvent& event);
  void PaintChosenColumn(wxPaintEvent& event);
  wxWindow* RowsWindow();
  wxString CellText(long item, long column) const;

  CTextListData& m_data;
  std::function<void(int)> m_onColumnChosen;
  wxColour m_clrSelBack;
  wxColour m_clrSelText;
  wxColour m_clrBack;
  wxColour m_clrText;
};
