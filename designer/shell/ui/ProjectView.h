#pragma once
// The project column of the main window (left): the cube's dimensions, levels, measures and
// calculated members in a tree. It owns the tree's commands, adds the objects the other views
// and dialogs send it built from a field, opens the editing dialogs and checks the project
// before a build.
#include "designer/model/TarnwickDoc.h"
#include "designer/shell/ui/DimensionsTreeCtrl.h"
#include "platform/ui/view.h"

class CProjectView : public pelmaris::ui::CView {
 public:
  CProjectView(wxWindow* parent, CTarnwickDoc* doc);
  ~CProjectView() override;
  bool AcceptsFocus() const override { return true; }

  void OnInitialUpdate() override;
  void OnUpdate(CCmdTarget* sender, LPARAM hint, void* hint_object) override;
  const pelmaris::ui::AcceleratorTable& GetAccelerators() const override;

  // The Build command's check: tells the user and throws CUserException on the first fault.
  void ValidateBeforeBuild();
  void EditProjectItem(bool check_at_once, CLevelProperty* property);
  bool FindAndSelectItem(const wxTreeItemId& start, const void* object);

  CDimensionsTreeCtrl& GetTree() const { return *m_wndTree; }

 private:
  void BuildTree();
  void RegisterHandlers();
  void PostCubePreview(LPARAM force);
  LRESULT OnTreeContextMenu(WPARAM, LPARAM);
  LRESULT OnAddDimensionFromField(WPARAM w_param, LPARAM);
  LRESULT OnAddLevelFromField(WPARAM w_param, LPARAM l_param);
  LRESULT OnAddMeasureFromField(WPARAM w_param, LPARAM l_param);
  LRESULT OnAddLevelPropertyFromField(WPARAM w_param, LPARAM l_param);
  LRESULT OnEditProjectItem(WPARAM w_param, LPARAM);
  void OnNewDimension();
  void OnNewLevel();
  void OnNewCalculatedMember();
  void OnProperties() { EditProjectItem(false, nullptr); }
  void OnDelete();
  void OnMoveLevel(int step);
  void OnCopy();
  void EditDimension(const wxTreeItemId& item, CDimension& dimension);
  void EditLevel(const wxTreeItemId& item, CLevel& level, bool check_at_once, CLevelProperty* property);
  void EditMeasure(const wxTreeItemId& item, CMeasure& measure);
  void EditCalculatedMember(const wxTreeItemId& item, CMeasure& measure);
  // The kind of the selected item (CTarnwickDoc::ClassifyItem) and its object.
  int SelectedKind() const;
  void* SelectedObject() const;
  bool OwnsField(const CField* field) const;
  void OnItemExpanding(wxTreeEvent& event);
  void OnDoubleClick(wxMouseEvent& event);

  CTarnwickDoc& m_doc;
  CDimensionsTreeCtrl* m_wndTree;
  wxTreeItemId m_hRoot;
};
