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

  void OnInternalIdle() override;

 private:
  std::function<void()> m_onDelete;
};
