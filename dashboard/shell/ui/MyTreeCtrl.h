#pragma once
// The report tree: the Delete key, pressed in the tree itself, deletes the selected report
// through the view, so that the key keeps its meaning in the grid's editors.
#include <functional>

#include <wx/treectrl.h>

#include "dashboard/engine/PropertyArray.h"

class CMyTreeCtrl : public wxTreeCtrl {
 public:
  CMyTreeCtrl(wxWindow* parent, wxWindowID id, std::function<void()> on_delete);

  // The dashboard or report an item stands for; null for none.
  CPropertyArray* GetItemObject(const wxTreeItemId& item) const;
  wxTreeItemId AddObjectRoot(const wxString& text, CPropertyArray* object);
  wxTreeItemId AppendObjectItem(const wxTreeItemId& parent, const wxString& text, CPropertyArray* object);
  wxTreeItemId InsertObjectItem(const wxTreeItemId& parent, const wxTreeItemId& previous, const wxString& text,
                                CPropertyArray* object);
  wxTreeItemId InsertObjectItemFirst(const wxTreeItemId& parent, const wxString& text, CPropertyArray* object);

  // No selection is a state of its own here (a right-click on empty space shows nothing), but
  // the generic tree selects its root at idle while nothing is selected in single-selection
  // mode. So the tree is multiple-selection from UnselectAll until the next selection, which
  // it then makes in single-selection mode.
  void UnselectAll() override;
  wxTreeItemId GetSelection() const override;

 private:
  void OnSelectionChanging(wxTreeEvent& event);

  std::function<void()> m_onDelete;
};
