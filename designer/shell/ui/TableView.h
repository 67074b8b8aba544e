#pragma once
// The query diagram pane of the main window (top right): the current query's tables as boxes
// with a row per field and the relations as lines. It keeps the selection with the mouse and
// the keyboard, moves boxes by their title, drags fields onto other fields (a join) or onto
// the project tree (cube objects), and runs the diagram's commands and context menus. Its member
// functions are defined by role in TableView*.cpp.
#include <wx/popupwin.h>
#include <wx/timer.h>
#include <wx/treebase.h>

#include "designer/model/TarnwickDoc.h"
#include "designer/shell/QueryDiagram.h"
#include "platform/ui/view.h"

class CDimensionsTreeCtrl;

class CTableView : public pelmaris::ui::CScrollView {
 public:
  static constexpr int kScrollTimer = 1003;
  static constexpr int kHoverTimer = 2;
  static constexpr int kScrollTimerMs = 100;
  static constexpr int kHoverTimerMs = 750;

  CTableView(wxWindow* parent, CTarnwickDoc* doc);
  ~CTableView() override;
  bool AcceptsFocus() const override { return true; }

  void OnInitialUpdate() override;
  void OnUpdate(CCmdTarget* sender, LPARAM hint, void* hint_object) override;
  const pelmaris::ui::AcceleratorTable& GetAccelerators() const override;

  CQueryDiagram& GetDiagram() { return m_diagram; }
  // The client point of a diagram point, and back.
  wxPoint ToClient(CPoint point) const;
  CPoint ToDiagram(const wxPoint& client) const;
  bool IsFieldDragActive() const { return m_bFieldDragActive; }
  bool IsMovingTable() const { return m_pMovingTable != nullptr; }
  wxWindow* GetDragImage() const { return m_pDragImage; }

  // The frame shows the diagram while the current query has tables.
  std::function<void(bool show)> m_fnShowDiagramPane;

 private:
  void Relayout();
  void OnPreviewTable();
  void InvalidateDiagram(const CRect& rect);
  CField* SelectedField() const;
  CField* FieldOrPicked();
  bool OwnsField(const CField* field) const;

  // Painting.
  void OnPaint(wxPaintEvent& event);
  void DrawRelation(wxDC& dc, const CQuery& query, const CRelation& relation) const;
  void DrawTable(wxDC& dc, const CQuery& query, const CTable& table, bool selected, bool focused) const;

  // Mouse gestures: table moves and field drags.
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnLeftDoubleClick(wxMouseEvent& event);
  void OnMouseMove(wxMouseEvent& event);
  void OnMouseWheel(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnScrollTick(wxTimerEvent& event);
  void OnHoverTick(wxTimerEvent& event);
  void StartFieldDrag(const wxPoint& client);
  void DragFeedback(const wxPoint& client);
  void EndTimerCapture();
  void EndTableMove();
  void EndFieldDrag();
  void ScrollDiagram(int dx, int dy);

  // Drop targets and the drop.
  void DropField(const wxPoint& client);
  void DropOnTree(CDimensionsTreeCtrl& tree, const wxPoint& screen);
  void DropOnDiagram(const wxPoint& client);
  void SetDropTarget(CDimensionsTreeCtrl* tree, const wxTreeItemId& item);
  // The window under a screen point; the drag image does not count.
  wxWindow* WindowAt(const wxPoint& screen) const;
  // The dimensions tree that holds the window (or is it); none elsewhere.
  static CDimensionsTreeCtrl* TreeOf(wxWindow* window);
  // The item whose picture or text is at a client point of the tree; none elsewhere.
  static wxTreeItemId TreeItemAt(const CDimensionsTreeCtrl& tree, const wxPoint& client);
  static bool CanDropOn(const CDimensionsTreeCtrl& tree, const wxTreeItemId& item);

  // Context menus.
  void OnRightDown(wxMouseEvent& event);
  void OnRightUp(wxMouseEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void ShowContextMenu(const wxPoint& client);

  // Commands.
  void RegisterHandlers();
  void OnAddDimension();
  void OnAddMeasure();
  void OnNewLevel();
  void OnAddFilterCriteria();
  void OnFilterCriteriaManager();
  void OnOnClauseCriteria();
  void OnNewRelationship();
  void OnProperties();
  void OnTextFileProperties(CTable& table);
  void OnDelete();
  void OnAddTransformField();
  void OnRemoveTransformedField();
  void OnCopy();
  void RunTransformField(CField& field, int start_command);
  LRESULT OnAddFilterOnField(WPARAM w_param, LPARAM);
  LRESULT OnAddTransformedField(WPARAM w_param, LPARAM l_param);

  CTarnwickDoc& m_doc;
  CQueryDiagram m_diagram;
  wxFont m_font;
  CTable* m_pMovingTable = nullptr;
  CPoint m_ptGrab;
  wxPopupWindow* m_pDragImage = nullptr;
  wxPoint m_ptHotSpot;  // the pointer's offset in the drag image
  bool m_bFieldDragActive = false;
  CField* m_pDraggedField = nullptr;
  bool m_bButtonDownOnBody = false;
  wxPoint m_ptPress;
  wxPoint m_ptHover;
  CDimensionsTreeCtrl* m_pHoverTree = nullptr;
  CDimensionsTreeCtrl* m_pDropTree = nullptr;
  wxTreeItemId m_hDropTarget;
  wxTimer m_scrollTimer;
  wxTimer m_hoverTimer;
  wxCursor m_forbiddenCursor;
  wxCursor m_arrowCursor;
};
