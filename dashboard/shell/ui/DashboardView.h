#pragma once
// The left pane: the dashboard and its reports as a tree above the property grid of the one
// selected. Selecting makes it the document's shown item; every grid edit goes straight back
// into the property model (nothing renders until Refresh All).
#include <wx/propgrid/manager.h>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/shell/PropertyGridModel.h"
#include "dashboard/shell/ui/MyTreeCtrl.h"
#include "platform/ui/view.h"

inline constexpr UINT WM_REFILL_PROPERTIES = 0x40F;
inline constexpr UINT WM_SCAN_TEMPLATE_DEPENDENCIES = 0x410;

class CDashboardView : public pelmaris::ui::CView {
 public:
  static constexpr int IDC_REPORT_TREE = 1003;
  static constexpr int IDC_PROPERTY_GRID = 1004;

  CDashboardView(wxWindow* parent, CDashboardDoc* document);
  ~CDashboardView() override;

  void OnUpdate(CCmdTarget* sender, LPARAM hint, void* hint_object) override;
  void FillPropertyGrid();
  void LayoutControls(int width, int height);
  // The selected item when it stands for the object, else the report item that does.
  wxTreeItemId FindTreeItem(const CPropertyArray* object) const;
  // The grid item that edits the property (sub-items too), or null.
  wxPGProperty* FindGridItem(const CMyProperty* property) const;

  void OnDeleteReport();
  void OnMoveReportUp();
  void OnMoveReportDown();

  CMyTreeCtrl& GetTree() const { return *m_wndTree; }
  wxPropertyGridManager& GetPropertyGrid() const { return *m_wndPropList; }

 private:
  CDashboardDoc& Doc() const { return *static_cast<CDashboardDoc*>(GetDocument()); }
  CPropertyArray* SelectedObject() const;
  void OnSelChanged();
  void OnTreeRightClick(wxMouseEvent& event);
  void OnPropertyChanged(wxPropertyGridEvent& event);
  void AddGroup(const GridGroup& group);
  void FitLabelColumn();
  void ReinsertSibling(const wxTreeItemId& sibling, bool after_selected);

  CMyTreeCtrl* m_wndTree;
  wxPropertyGridManager* m_wndPropList;
  bool m_bRebuilding = false;  // tree changes of our own are no user selection
};

// Enables or disables the grid items of the property's dependency targets for its value;
// targets not in the grid are left alone.
void ApplyPropertyDependencies(const CMyProperty& property, CDashboardView& view);
