#include "designer/shell/ui/TableView.h"

#include <wx/bookctrl.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/sizer.h>

#include "designer/model/DiagramMetrics.h"
#include "designer/shell/ActionDlg.h"
#include "designer/shell/DiagramCommands.h"
#include "designer/shell/FiltersDlg.h"
#include "designer/shell/SelectDimensionDlg.h"
#include "designer/shell/SelectFieldDlg.h"
#include "designer/shell/ShellIds.h"
#include "designer/shell/TransformFieldCommand.h"
#include "designer/shell/TreeIds.h"
#include "designer/shell/ui/DesignerImages.h"
#include "designer/shell/ui/DimensionsTreeCtrl.h"
#include "designer/sources/FieldsDlg.h"
#include "designer/sources/JoinPropertiesDlg.h"
#include "designer/textfiles/TextFileSheet.h"
#include "platform/core/ui_services.h"
#include "platform/ui/frame_wnd_ex.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/kind_of.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::AppendCommand;
using pelmaris::ui::RunGuarded;
using pelmaris::ui::ToWx;

namespace {

constexpr int kDragThreshold = 2;
constexpr int kEdge = 5;
constexpr int kScrollStep = 10;
constexpr int kEndRadius = 5;
constexpr UINT kLevelPlaceholder = 32899;
constexpr UINT kPropertyPlaceholder = 33094;
constexpr int kHitOnItem = wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMSTATEICON;
const wxColour kRed(255, 0, 0);

// Text sizes in the diagram's font, for the model's layout.
class WxDiagramMetrics : public CDiagramMetrics {
 public:
  explicit WxDiagramMetrics(wxDC& dc) : dc_(dc) {}
  CTextExtent MeasureText(const CString& text) const override {
    const wxSize size = dc_.GetTextExtent(ToWx(text));
    return {size.x, size.y};
  }

 private:
  wxDC& dc_;
};

wxColour System(wxSystemColour colour) { return wxSystemSettings::GetColour(colour); }

wxRect ToWxRect(const CRect& rect) { return {rect.left, rect.top, rect.Width(), rect.Height()}; }

// The area a relation's line and end circles cover.
wxRect RelationBounds(const CRelation& relation) {
  const auto line = RelationPolyline(relation);
  wxRect bounds(wxPoint(line[0].x, line[0].y), wxPoint(line[0].x, line[0].y));
  for (const CPoint point : line) bounds.Union(wxRect(point.x, point.y, 1, 1));
  return bounds.Inflate(kEndRadius + 2);
}

// The picture of the dragged field: its name on the highlight colour in a focus frame.
class DragImage : public wxPopupWindow {
 public:
  DragImage(wxWindow* parent, const wxString& text, const wxSize& size, const wxFont& font)
      : wxPopupWindow(parent, wxBORDER_NONE), text_(text) {
    SetFont(font);
    SetSize(size);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      const wxSize client = GetClientSize();
      dc.SetBrush(wxBrush(System(wxSYS_COLOUR_HIGHLIGHT)));
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.DrawRectangle(0, 0, client.x, client.y);
      dc.SetFont(GetFont());
      dc.SetTextForeground(System(wxSYS_COLOUR_HIGHLIGHTTEXT));
      dc.DrawText(text_, 1, 1);
      wxRendererNative::Get().DrawFocusRect(this, dc, wxRect(client));
    });
  }

 private:
  wxString text_;
};

// The window at a screen point, as the toolkit's lookup finds it, but looking through the
// skipped window: the drag image lies under the pointer and must not hide what it is over.
wxWindow* WindowAtPoint(wxWindow& window, const wxPoint& screen, const wxWindow* skipped) {
  if (&window == skipped || !window.IsShown()) return nullptr;
  // Every page of a book says it is shown; only the current one is on screen.
  auto* book = wxDynamicCast(&window, wxBookCtrlBase);
  for (auto node = window.GetChildren().GetLast(); node; node = node->GetPrevious()) {
    wxWindow* child = node->GetData();
    if (book && book->FindPage(child) != wxNOT_FOUND && child != book->GetCurrentPage()) continue;
    if (wxWindow* found = WindowAtPoint(*child, screen, skipped)) return found;
  }
  return window.GetScreenRect().Contains(screen) ? &window : nullptr;
}

}  // namespace

CTableView::CTableView(wxWindow* parent, CTarnwickDoc* doc)
    : CScrollView(parent, doc, kTableViewClass),
      m_doc(*doc),
      m_diagram(*doc, [this](const CRect& rect) { InvalidateDiagram(rect); }),
      m_font(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)),
      m_scrollTimer(this, kScrollTimer),
      m_hoverTimer(this, kHoverTimer),
      m_forbiddenCursor(wxCURSOR_NO_ENTRY),
      m_arrowCursor(wxCURSOR_ARROW) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetFont(m_font);
  Bind(wxEVT_PAINT, &CTableView::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CTableView::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CTableView::OnLeftUp, this);
  Bind(wxEVT_LEFT_DCLICK, &CTableView::OnLeftDoubleClick, this);
  Bind(wxEVT_RIGHT_DOWN, &CTableView::OnRightDown, this);
  Bind(wxEVT_RIGHT_UP, &CTableView::OnRightUp, this);
  Bind(wxEVT_MOTION, &CTableView::OnMouseMove, this);
  Bind(wxEVT_MOUSEWHEEL, &CTableView::OnMouseWheel, this);
  // While the mouse is captured the toolkit hands Escape to the view without the frame's key
  // hook, so the view ends its table move itself.
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE || event.GetModifiers() != 0) {
      event.Skip();
      return;
    }
    EndTableMove();
  });
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CTableView::OnCaptureLost, this);
  Bind(wxEVT_CONTEXT_MENU, &CTableView::OnContextMenu, this);
  Bind(wxEVT_TIMER, &CTableView::OnScrollTick, this, kScrollTimer);
  Bind(wxEVT_TIMER, &CTableView::OnHoverTick, this, kHoverTimer);
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    Refresh();
    RunGuarded([this] { OnPreviewTable(); });
    event.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    Refresh();
    event.Skip();
  });
  RegisterHandlers();
}

CTableView::~CTableView() {
  m_scrollTimer.Stop();
  m_hoverTimer.Stop();
  if (HasCapture()) ReleaseMouse();
}

const pelmaris::ui::AcceleratorTable& CTableView::GetAccelerators() const {
  static const pelmaris::ui::AcceleratorTable table{{0, WXK_DELETE, ID_EDIT_DELETE_ITEM},
                                                    {0, WXK_DOWN, ID_SELECT_NEXT_FIELD},
                                                    {0, WXK_ESCAPE, ID_ESCAPE},
                                                    {wxMOD_CONTROL, WXK_INSERT, ID_EDIT_COPY},
                                                    {0, WXK_UP, ID_SELECT_PREVIOUS_FIELD}};
  return table;
}

void CTableView::RegisterHandlers() {
  const auto table_or_relation = [this](CCmdUI& cmd_ui) {
    const CQuery* query = m_doc.GetCurrentQuery();
    cmd_ui.Enable(query && (query->m_pSelectedTable || query->m_pSelectedRelation));
  };
  ON_COMMAND(ID_SELECT_PREVIOUS_FIELD, [this] { m_diagram.OnUp(); });
  ON_COMMAND(ID_SELECT_NEXT_FIELD, [this] { m_diagram.OnDown(); });
  ON_COMMAND(ID_SELECT_NEXT_TABLE, [this] { m_diagram.OnTab(); });
  ON_COMMAND(ID_ESCAPE, [this] { EndTableMove(); });
  ON_COMMAND(ID_NEW_DIMENSION, &CTableView::OnAddDimension);
  ON_COMMAND(ID_NEW_MEASURE, &CTableView::OnAddMeasure);
  ON_COMMAND(ID_NEW_LEVEL, &CTableView::OnNewLevel);
  ON_COMMAND_RANGE(ID_ADD_AS_LEVEL_FIRST, ID_ADD_AS_LEVEL_LAST, [this](UINT id) {
    CField* field = SelectedField();
    CDimension* dimension = DimensionFromMenuId(m_doc, id);
    if (!field || !dimension) return;
    m_doc.GetProjectViewWnd().PostMessage(WM_ADD_LEVEL_FROM_FIELD, reinterpret_cast<WPARAM>(field),
                                          reinterpret_cast<LPARAM>(dimension));
  });
  ON_COMMAND_RANGE(ID_ADD_AS_PROPERTY_FIRST, ID_ADD_AS_PROPERTY_LAST, [this](UINT id) {
    CField* field = SelectedField();
    CLevel* level = LevelFromMenuId(m_doc, id);
    if (!field || !level) return;
    m_doc.GetProjectViewWnd().PostMessage(WM_ADD_LEVEL_PROPERTY_FROM_FIELD, reinterpret_cast<WPARAM>(field),
                                          reinterpret_cast<LPARAM>(level));
  });
  ON_COMMAND(ID_ADD_FILTER_CRITERIA, &CTableView::OnAddFilterCriteria);
  ON_UPDATE_COMMAND_UI(ID_ADD_FILTER_CRITERIA, [this](CCmdUI& cmd_ui) {
    const CField* field = SelectedField();
    cmd_ui.Enable(field && field->m_nKind == kFieldPlain);
    const CQuery* query = m_doc.GetCurrentQuery();
    const bool filtered = field && query->HasCriterionOnField(field);
    cmd_ui.SetText(filtered ? u"Modify Filter Criteria..." : u"Add Filter Criteria...");
  });
  ON_COMMAND(ID_FILTER_CRITERIA_MANAGER, &CTableView::OnFilterCriteriaManager);
  ON_UPDATE_COMMAND_UI(ID_FILTER_CRITERIA_MANAGER, [this](CCmdUI& cmd_ui) {
    const CQuery* query = m_doc.GetCurrentQuery();
    cmd_ui.Enable(query && query->m_arrTables.GetSize() > 0);
  });
  ON_COMMAND(ID_ON_CLAUSE_CRITERIA, &CTableView::OnOnClauseCriteria);
  ON_UPDATE_COMMAND_UI(ID_ON_CLAUSE_CRITERIA, [this](CCmdUI& cmd_ui) {
    const CQuery* query = m_doc.GetCurrentQuery();
    cmd_ui.Enable(query && query->m_pSelectedRelation);
  });
  ON_COMMAND(ID_NEW_RELATIONSHIP, &CTableView::OnNewRelationship);
  // A view's command handler would otherwise enable the command: the view states the document's rule.
  ON_UPDATE_COMMAND_UI(ID_NEW_RELATIONSHIP, [this](CCmdUI& cmd_ui) { m_doc.OnUpdateNewRelationship(&cmd_ui); });
  ON_COMMAND(ID_TABLE_PROPERTIES, &CTableView::OnProperties);
  ON_UPDATE_COMMAND_UI(ID_TABLE_PROPERTIES, table_or_relation);
  ON_COMMAND(ID_EDIT_DELETE_ITEM, &CTableView::OnDelete);
  ON_UPDATE_COMMAND_UI(ID_EDIT_DELETE_ITEM, table_or_relation);
  ON_COMMAND(ID_ADD_TRANSFORM_FIELD, &CTableView::OnAddTransformField);
  ON_UPDATE_COMMAND_UI(ID_ADD_TRANSFORM_FIELD, [this](CCmdUI& cmd_ui) {
    const CField* field = SelectedField();
    cmd_ui.Enable(true);
    cmd_ui.SetText(field && field->IsTransformed() ? u"Modify Transformed field..." : u"Add Transform field...");
  });
  ON_COMMAND(ID_REMOVE_TRANSFORMED_FIELD, &CTableView::OnRemoveTransformedField);
  ON_UPDATE_COMMAND_UI(ID_REMOVE_TRANSFORMED_FIELD, [this](CCmdUI& cmd_ui) {
    const CField* field = SelectedField();
    cmd_ui.Enable(field && field->IsTransformed());
  });
  ON_COMMAND(ID_EDIT_COPY, &CTableView::OnCopy);
  ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, [this](CCmdUI& cmd_ui) { cmd_ui.Enable(SelectedField() != nullptr); });
  ON_COMMAND(ID_PREVIEW_TABLE, &CTableView::OnPreviewTable);
  ON_UPDATE_COMMAND_UI(ID_PREVIEW_TABLE, table_or_relation);
  ON_MESSAGE(WM_ADD_FILTER_ON_FIELD, &CTableView::OnAddFilterOnField);
  ON_MESSAGE(WM_ADD_TRANSFORMED_FIELD, &CTableView::OnAddTransformedField);
  ON_MESSAGE(WM_TAKE_FOCUS, [this](WPARAM, LPARAM) -> LRESULT {
    SetFocus();
    return 0;
  });
}

wxPoint CTableView::ToClient(CPoint point) const { return CalcScrolledPosition(wxPoint(point.x, point.y)); }

CPoint CTableView::ToDiagram(const wxPoint& client) const {
  const wxPoint unscrolled = CalcUnscrolledPosition(client);
  return {unscrolled.x, unscrolled.y};
}

void CTableView::InvalidateDiagram(const CRect& rect) {
  const wxPoint top_left = ToClient({rect.left, rect.top});
  RefreshRect(wxRect(top_left.x, top_left.y, rect.Width() + 1, rect.Height() + 1), false);
}

CField* CTableView::SelectedField() const {
  const CQuery* query = m_doc.GetCurrentQuery();
  if (!query || !query->m_pSelectedTable) return nullptr;
  return query->m_pSelectedTable->m_pSelectedField;
}

CField* CTableView::FieldOrPicked() {
  if (CField* field = SelectedField()) return field;
  CSelectFieldDlg dialog(&m_doc);
  if (RunModal(dialog) != IDOK) return nullptr;
  return dialog.m_pField;
}

bool CTableView::OwnsField(const CField* field) const {
  const CQuery* query = m_doc.GetCurrentQuery();
  if (!query || !field) return false;
  for (const auto& table : query->m_arrTables) {
    if (table->IndexOfField(field) >= 0) return true;
  }
  return false;
}

void CTableView::OnPreviewTable() {
  const CQuery* query = m_doc.GetCurrentQuery();
  if (query && query->m_pSelectedTable) m_doc.GetContentsViewWnd().PostMessage(WM_UPDATE_PREVIEW, 1, 0);
}

void CTableView::OnInitialUpdate() {
  CQuery* query = m_doc.GetCurrentQuery();
  if (query && query->m_arrTables.GetSize() > 0 && !query->m_pSelectedTable) {
    query->m_pSelectedTable = query->m_arrTables[0];
  }
  const bool selected = query && query->m_pSelectedTable;
  m_doc.GetContentsViewWnd().PostMessage(WM_UPDATE_PREVIEW, selected ? 1 : static_cast<WPARAM>(-1), selected ? -1 : 0);
  SetFocus();
  OnUpdate(nullptr, 0, nullptr);
}

void CTableView::Relayout() {
  wxClientDC dc(this);
  dc.SetFont(m_font);
  WxDiagramMetrics metrics(dc);
  const wxSize client = GetClientSize();
  CQuery* query = m_doc.GetCurrentQuery();
  m_diagram.NormalisePlacement();
  query->CalcLayout(metrics, client.x, client.y);
  for (const auto& relation : query->m_arrRelations) relation->UpdateAnchorPoints();
  Refresh();
}

void CTableView::OnUpdate(CCmdTarget* sender, LPARAM hint, void*) {
  const wxRect desktop = wxDisplay(0u).GetClientArea();
  CQuery* query = m_doc.GetCurrentQuery();
  if (hint == HINT_NEW_CURRENT_QUERY && query) {
    if (m_fnShowDiagramPane) m_fnShowDiagramPane(query->m_arrTables.GetSize() > 0);
    Relayout();
    if (!query->m_pSelectedTable && query->m_arrTables.GetSize() > 0) {
      CTable* first = query->m_arrTables[0];
      query->m_pSelectedTable = first;
      if (!first->m_pSelectedField && first->m_arrFields.GetSize() > 0) first->m_pSelectedField = first->m_arrFields[0];
    }
    if (query->m_pSelectedTable) {
      OnPreviewTable();
    } else {
      m_doc.GetContentsViewWnd().PostMessage(WM_UPDATE_PREVIEW, static_cast<WPARAM>(-1), 0);
    }
  }
  const CSize area = m_diagram.ScrollArea({desktop.width, desktop.height});
  SetScrollSizes(wxSize(area.cx, area.cy));
  if (((hint == HINT_NEW_CURRENT_QUERY && query) || hint == 4) && sender != GetParentFrame()) {
    m_doc.ClampCurrentQuery();
  }
}

// --- drawing ---

// Only what meets the damaged area is drawn: a box drag repaints two small rectangles, not
// the whole query.
void CTableView::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(System(wxSYS_COLOUR_WINDOW)));
  dc.Clear();
  DoPrepareDC(dc);
  const CQuery* query = m_doc.GetCurrentQuery();
  if (!query) return;
  const wxRegion& damaged = GetUpdateRegion();
  const auto is_damaged = [&](wxRect diagram_rect) {
    diagram_rect.SetPosition(CalcScrolledPosition(diagram_rect.GetPosition()));
    return damaged.Contains(diagram_rect) != wxOutRegion;
  };
  dc.SetFont(m_font);
  for (const auto& relation : query->m_arrRelations) {
    if (is_damaged(RelationBounds(*relation))) DrawRelation(dc, *query, *relation);
  }
  const bool focused = HasFocus();
  for (int idx = query->m_arrTables.GetSize() - 1; idx >= 0; --idx) {
    const CTable* table = query->m_arrTables[idx];
    if (table != query->m_pSelectedTable && is_damaged(ToWxRect(table->m_rectBox).Inflate(1))) {
      DrawTable(dc, *query, *table, false, focused);
    }
  }
  if (query->m_pSelectedTable) DrawTable(dc, *query, *query->m_pSelectedTable, true, focused);
}

void CTableView::DrawRelation(wxDC& dc, const CQuery& query, const CRelation& relation) const {
  const wxColour colour = relation.m_criterias.GetSize() > 0 ? kRed : System(wxSYS_COLOUR_WINDOWTEXT);
  dc.SetPen(wxPen(colour, query.m_pSelectedRelation == &relation ? 2 : 1));
  const auto line = RelationPolyline(relation);
  const wxPoint points[] = {{line[0].x, line[0].y}, {line[1].x, line[1].y}, {line[2].x, line[2].y},
                            {line[3].x, line[3].y}};
  dc.DrawLines(4, points);
  const wxBrush filled(colour);
  const wxBrush hollow(System(wxSYS_COLOUR_WINDOW));
  dc.SetBrush(relation.m_nJoinType == kJoinRight ? hollow : filled);
  dc.DrawCircle(points[0], kEndRadius);
  dc.SetBrush(relation.m_nJoinType == kJoinLeft ? hollow : filled);
  dc.DrawCircle(points[3], kEndRadius);
}

void CTableView::DrawTable(wxDC& dc, const CQuery& query, const CTable& table, bool selected, bool focused) const {
  const CRect& box = table.m_rectBox;
  const bool lit = selected && focused;
  const wxColour title_back = System(lit ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_BTNFACE);
  const wxColour title_text = System(lit ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_BTNTEXT);
  const wxColour window = System(wxSYS_COLOUR_WINDOW);
  const wxPen frame(System(wxSYS_COLOUR_BTNTEXT));
  dc.SetPen(frame);
  dc.SetBrush(wxBrush(window));
  dc.DrawRectangle(ToWxRect(box));
  const wxRect title(box.left, box.top, box.Width(), table.m_rectTitle.Height());
  dc.SetBrush(wxBrush(title_back));
  dc.DrawRectangle(title);
  const wxBitmap icon = designer_images::TableIcon(table.m_nSourceKind, table.m_arrSourceFiles.GetSize() > 1);
  if (icon.IsOk()) dc.DrawBitmap(icon, box.left + 2, box.top + (title.height - 12) / 2, true);
  dc.SetTextForeground(title_text);
  dc.DrawLabel(ToWx(table.m_strDisplayName), wxRect(box.left + 16, box.top + 2, box.Width() - 18, title.height - 4),
               wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
  static const wxBitmap funnel = designer_images::FunnelBitmap();
  for (const auto& field : table.m_arrFields) {
    if (field->m_nHidden) continue;
    const wxRect row(box.left + 1, box.top + field->m_rectRow.top + 1, box.Width() - 2, field->m_rectRow.Height() - 2);
    const bool current = selected && table.m_pSelectedField == field.get();
    wxColour back = window;
    wxColour text = field->IsTransformed() ? kRed : System(wxSYS_COLOUR_WINDOWTEXT);
    if (current && focused) {
      back = System(wxSYS_COLOUR_HIGHLIGHT);
      text = System(wxSYS_COLOUR_HIGHLIGHTTEXT);
    } else if (current) {
      back = System(wxSYS_COLOUR_BTNFACE);
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(window));
    dc.DrawRectangle(row.x, row.y, CQueryDiagram::kRowMargin, row.height);
    dc.SetBrush(wxBrush(back));
    dc.DrawRectangle(row.x + CQueryDiagram::kRowMargin, row.y, row.width - CQueryDiagram::kRowMargin, row.height);
    if (query.HasCriterionOnField(field.get())) {
      dc.DrawBitmap(funnel, row.x + 1, row.y + 1 + (row.height - 15) / 2, true);
    }
    dc.SetTextForeground(text);
    dc.DrawLabel(ToWx(field->m_strName), wxRect(row.x + 15, row.y + 1, row.width - 16, row.height - 2),
                 wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    if (current && focused) {
      wxRendererNative::Get().DrawFocusRect(const_cast<CTableView*>(this), dc,
                                            wxRect(row.x + CQueryDiagram::kRowMargin, row.y,
                                                   row.width - CQueryDiagram::kRowMargin, row.height));
    }
  }
}

// --- mouse and gestures ---

void CTableView::OnLeftDown(wxMouseEvent& event) {
  SetFocus();
  RunGuarded([&] {
    const CPoint point = ToDiagram(event.GetPosition());
    const DiagramHit hit = m_diagram.HitTestAndSelect(point);
    CQuery* query = m_diagram.GetQuery();
    if (hit == DiagramHit::Title) {
      m_pMovingTable = query->m_pSelectedTable;
      m_ptGrab = {point.x - m_pMovingTable->m_rectBox.left, point.y - m_pMovingTable->m_rectBox.top};
      if (!HasCapture()) CaptureMouse();
      m_scrollTimer.Start(kScrollTimerMs);
    } else if (hit == DiagramHit::Row || hit == DiagramHit::RowMargin) {
      m_ptPress = event.GetPosition();
      m_bButtonDownOnBody = true;
      if (!HasCapture()) CaptureMouse();
    }
    OnPreviewTable();
  });
}

void CTableView::OnRightDown(wxMouseEvent& event) {
  SetFocus();
  RunGuarded([&] {
    m_diagram.HitTestAndSelect(ToDiagram(event.GetPosition()));
    OnPreviewTable();
  });
}

void CTableView::OnRightUp(wxMouseEvent& event) {
  if (m_bFieldDragActive) return;
  RunGuarded([&] { ShowContextMenu(event.GetPosition()); });
}

// The mouse's menu comes from the button's release; this one is the keyboard's.
void CTableView::OnContextMenu(wxContextMenuEvent& event) {
  if (event.GetPosition() != wxDefaultPosition || m_bFieldDragActive) return;
  RunGuarded([this] {
    wxPoint at(5, 5);
    if (const CField* field = SelectedField(); field && !field->m_nHidden) {
      const CRect& box = field->m_pTable->m_rectBox;
      at = ToClient({box.left + box.Width() / 2, box.top + (field->m_rectRow.top + field->m_rectRow.bottom) / 2});
    }
    ShowContextMenu(at);
  });
}

void CTableView::OnLeftDoubleClick(wxMouseEvent& event) {
  RunGuarded([&] {
    const DiagramHit hit = m_diagram.HitTestAndSelect(ToDiagram(event.GetPosition()));
    OnPreviewTable();
    CField* field = SelectedField();
    if ((hit == DiagramHit::Row || hit == DiagramHit::RowMargin) && field) RunFieldAction(m_doc, field);
  });
}

void CTableView::OnMouseWheel(wxMouseEvent& event) {
  if (event.ControlDown() || event.ShiftDown()) return;
  event.Skip();
}

void CTableView::OnMouseMove(wxMouseEvent& event) {
  m_hoverTimer.Stop();
  RunGuarded([&] {
    const wxPoint client = event.GetPosition();
    if (m_bButtonDownOnBody && !m_bFieldDragActive) {
      if (std::abs(client.x - m_ptPress.x) > kDragThreshold || std::abs(client.y - m_ptPress.y) > kDragThreshold) {
        StartFieldDrag(client);
      }
      return;
    }
    if (m_bFieldDragActive) {
      DragFeedback(client);
      return;
    }
    if (!m_pMovingTable) return;
    const CPoint point = ToDiagram(client);
    const wxSize area = GetVirtualSize();
    m_diagram.MoveTable(m_pMovingTable, {point.x - m_ptGrab.x, point.y - m_ptGrab.y}, {area.x, area.y});
  });
  event.Skip();
}

void CTableView::StartFieldDrag(const wxPoint& client) {
  CField* field = SelectedField();
  if (!field) return;
  if (m_pDragImage) m_pDragImage->Destroy();
  const CRect& box = field->m_pTable->m_rectBox;
  m_pDragImage = new DragImage(this, ToWx(field->m_strName),
                               wxSize(box.Width() - 2, std::max(field->m_rectRow.Height() - 2, 4)), m_font);
  // The image is held where the row was grabbed: the pointer keeps its place on the row.
  const CPoint point = ToDiagram(client);
  m_ptHotSpot = {point.x - box.left - field->m_rectRow.left, point.y - box.top - field->m_rectRow.top};
  m_pDragImage->Move(ClientToScreen(client) - m_ptHotSpot);
  m_pDragImage->Show();
  m_bFieldDragActive = true;
  m_pDraggedField = field;
  m_scrollTimer.Start(kScrollTimerMs);
}

wxWindow* CTableView::WindowAt(const wxPoint& screen) const {
  for (auto node = wxTopLevelWindows.GetLast(); node; node = node->GetPrevious()) {
    if (wxWindow* found = WindowAtPoint(*node->GetData(), screen, m_pDragImage)) return found;
  }
  return nullptr;
}

CDimensionsTreeCtrl* CTableView::TreeAt(const wxPoint& screen) const {
  for (wxWindow* window = WindowAt(screen); window; window = window->GetParent()) {
    if (auto* tree = pelmaris::ui::KindOf<CDimensionsTreeCtrl>(window)) return tree;
    if (window->IsTopLevel()) break;
  }
  return nullptr;
}

bool CTableView::CanDropOn(const CDimensionsTreeCtrl& tree, const wxTreeItemId& item) {
  if (item == tree.m_hDimensions || item == tree.m_hMeasures) return true;
  void* object = tree.GetObject(item);
  switch (tree.m_pDoc->ClassifyItem(object)) {
    case 1:
    case 2: return true;
    case 3: return static_cast<const CMeasure*>(object)->m_nKind == kMeasureStored;
    default: return false;
  }
}

void CTableView::SetDropTarget(CDimensionsTreeCtrl* tree, const wxTreeItemId& item) {
  if (m_pDropTree && m_hDropTarget.IsOk() && (m_pDropTree != tree || m_hDropTarget != item)) {
    m_pDropTree->SetItemDropHighlight(m_hDropTarget, false);
  }
  m_pDropTree = tree;
  m_hDropTarget = item;
  if (tree && item.IsOk()) tree->SetItemDropHighlight(item, true);
}

void CTableView::DragFeedback(const wxPoint& client) {
  const wxPoint screen = ClientToScreen(client);
  if (m_pDragImage) m_pDragImage->Move(screen - m_ptHotSpot);
  if (CDimensionsTreeCtrl* tree = TreeAt(screen)) {
    m_pHoverTree = tree;
    m_ptHover = tree->ScreenToClient(screen);
    m_hoverTimer.StartOnce(kHoverTimerMs);
    int flags = 0;
    const wxTreeItemId item = tree->HitTest(m_ptHover, flags);
    const bool on_item = item.IsOk() && (flags & kHitOnItem);
    SetDropTarget(tree, on_item ? item : wxTreeItemId());
    SetCursor(on_item && CanDropOn(*tree, item) ? m_arrowCursor : m_forbiddenCursor);
    return;
  }
  SetDropTarget(nullptr, {});
  if (WindowAt(screen) == this) {
    const CField* target = m_diagram.FieldAt(ToDiagram(client));
    SetCursor(target && target->m_pTable != m_pDraggedField->m_pTable ? m_arrowCursor : m_forbiddenCursor);
    return;
  }
  SetCursor(m_forbiddenCursor);
}

void CTableView::OnLeftUp(wxMouseEvent& event) {
  RunGuarded([&] {
    m_bButtonDownOnBody = false;
    EndTimerCapture();
    if (m_bFieldDragActive) DropField(event.GetPosition());
    if (m_pMovingTable) EndTableMove();
  });
  event.Skip();
}

void CTableView::DropField(const wxPoint& client) {
  const wxPoint screen = ClientToScreen(client);
  if (m_pDragImage) m_pDragImage->Hide();
  SetCursor(wxNullCursor);
  if (OwnsField(m_pDraggedField)) {
    if (CDimensionsTreeCtrl* tree = TreeAt(screen)) {
      DropOnTree(*tree, screen);
    } else if (WindowAt(screen) == this) {
      DropOnDiagram(client);
    }
  }
  EndFieldDrag();
}

void CTableView::DropOnTree(CDimensionsTreeCtrl& tree, const wxPoint& screen) {
  int flags = 0;
  const wxTreeItemId item = tree.HitTest(tree.ScreenToClient(screen), flags);
  if (!item.IsOk() || !(flags & kHitOnItem) || !CanDropOn(tree, item)) return;
  SetDropTarget(&tree, item);
  CField* field = m_pDraggedField;
  const CWndRef project = m_doc.GetProjectViewWnd();
  void* object = tree.GetObject(item);
  if (item == tree.m_hDimensions) {
    project.PostMessage(WM_ADD_DIMENSION_FROM_FIELD, reinterpret_cast<WPARAM>(field), 0);
  } else if (item == tree.m_hMeasures) {
    project.PostMessage(WM_ADD_MEASURE_FROM_FIELD, reinterpret_cast<WPARAM>(field), 0);
  } else if (m_doc.ClassifyItem(object) == 1) {
    project.PostMessage(WM_ADD_LEVEL_FROM_FIELD, reinterpret_cast<WPARAM>(field), reinterpret_cast<LPARAM>(object));
  } else if (m_doc.ClassifyItem(object) == 2) {
    tree.SetLevelFromField(*static_cast<CLevel*>(object), *field);
  } else {
    tree.SetMeasureFromField(*static_cast<CMeasure*>(object), *field, 0);
  }
  m_doc.SetModifiedFlag(true);
}

void CTableView::DropOnDiagram(const wxPoint& client) {
  CField* target = m_diagram.FieldAt(ToDiagram(client));
  if (!target || target == m_pDraggedField) return;
  CQuery* query = m_diagram.GetQuery();
  CRelation* relation = m_doc.FindOrAddRelation(target, m_pDraggedField);
  if (relation) {
    relation->m_nJoinType = kJoinInner;
    m_diagram.RecalcRelation(relation);
  }
  query->m_pSelectedRelation = relation;
  if (relation) query->m_pSelectedTable = nullptr;
  m_doc.SetModifiedFlag(true);
  Refresh();
}

void CTableView::EndTimerCapture() {
  m_scrollTimer.Stop();
  if (HasCapture()) ReleaseMouse();
}

void CTableView::EndTableMove() {
  EndTimerCapture();
  m_pMovingTable = nullptr;
}

void CTableView::EndFieldDrag() {
  SetDropTarget(nullptr, {});
  EndTimerCapture();
  m_hoverTimer.Stop();
  if (m_pDragImage) m_pDragImage->Hide();
  SetCursor(wxNullCursor);
  m_bFieldDragActive = false;
  m_bButtonDownOnBody = false;
  m_pDraggedField = nullptr;
}

// Another program or a dialog took the mouse: every gesture ends without a drop.
void CTableView::OnCaptureLost(wxMouseCaptureLostEvent&) {
  m_pMovingTable = nullptr;
  EndFieldDrag();
}

void CTableView::ScrollDiagram(int dx, int dy) {
  const wxPoint start = GetViewStart();
  if (m_pDragImage) m_pDragImage->Hide();
  Scroll(std::max(0, start.x + dx), std::max(0, start.y + dy));
  Update();
  if (m_pDragImage && m_bFieldDragActive) m_pDragImage->Show();
}

void CTableView::OnScrollTick(wxTimerEvent&) {
  if (!m_bFieldDragActive && !m_pMovingTable) {
    m_scrollTimer.Stop();
    return;
  }
  const wxPoint at = ScreenToClient(wxGetMousePosition());
  const wxSize client = GetClientSize();
  if (at.y < kEdge) {
    ScrollDiagram(0, -kScrollStep);
  } else if (at.y >= client.y - kEdge) {
    ScrollDiagram(0, kScrollStep);
  } else if (at.x < kEdge) {
    ScrollDiagram(-kScrollStep, 0);
  } else if (at.x >= client.x - kEdge) {
    ScrollDiagram(kScrollStep, 0);
  }
}

void CTableView::OnHoverTick(wxTimerEvent&) {
  CDimensionsTreeCtrl* tree = m_pHoverTree;
  m_pHoverTree = nullptr;
  if (!tree || !m_pDragImage || !m_bFieldDragActive) return;
  int flags = 0;
  const wxTreeItemId item = tree->HitTest(m_ptHover, flags);
  if (!item.IsOk() || !(flags & kHitOnItem)) return;
  tree->SelectItem(item);
  tree->Expand(item);
}

// --- context menus and commands ---

void CTableView::ShowContextMenu(const wxPoint& client) {
  EndTableMove();
  m_bButtonDownOnBody = false;
  const CQuery* query = m_doc.GetCurrentQuery();
  if (!query) return;
  wxMenu menu;
  if (query->m_pSelectedRelation) {
    AppendCommand(menu, ID_EDIT_DELETE_ITEM, "Remove Relationship");
    AppendCommand(menu, ID_TABLE_PROPERTIES, "Relationship Properties...");
    AppendCommand(menu, ID_ON_CLAUSE_CRITERIA, "\"ON clause\" Criterias...");
  } else if (query->m_pSelectedTable) {
    AppendCommand(menu, ID_NEW_DIMENSION, "Add as new Dimension");
    auto* levels = new wxMenu;
    auto* properties = new wxMenu;
    const bool has_dimensions = m_doc.m_arrDimensions.GetSize() > 0;
    if (has_dimensions) {
      for (const auto& item : BuildLevelSubmenu(m_doc)) AppendCommand(*levels, item.id, ToWx(item.text));
      for (const auto& item : BuildPropertySubmenu(m_doc)) {
        if (item.id == 0) {
          properties->AppendSeparator();
        } else {
          AppendCommand(*properties, item.id, ToWx(item.text));
        }
      }
    } else {
      AppendCommand(*levels, kLevelPlaceholder, "Dim0");
      AppendCommand(*properties, kPropertyPlaceholder, "Level0");
    }
    menu.AppendSubMenu(levels, "Add as new Level for Dimension")->Enable(has_dimensions);
    menu.AppendSubMenu(properties, "Add as new Property for Level");
    AppendCommand(menu, ID_NEW_MEASURE, "Add as new Measure");
    menu.AppendSeparator();
    AppendCommand(menu, ID_ADD_FILTER_CRITERIA, "Add Filter Criteria...");
    menu.AppendSeparator();
    AppendCommand(menu, ID_NEW_RELATIONSHIP, "New RelationShip...");
    menu.AppendSeparator();
    AppendCommand(menu, ID_EDIT_DELETE_ITEM, "Remove Table");
    AppendCommand(menu, ID_ADD_MORE_TABLES, "Add more tables...");
    AppendCommand(menu, ID_ADD_MORE_FILES, "Add more files...");
    menu.AppendSeparator();
    AppendCommand(menu, ID_ADD_TRANSFORM_FIELD, "Add Transform field...");
    AppendCommand(menu, ID_REMOVE_TRANSFORMED_FIELD, "Remove Transformed Field");
    menu.AppendSeparator();
    AppendCommand(menu, ID_TABLE_PROPERTIES, "Table Properties...");
  } else {
    AppendCommand(menu, ID_NEW_RELATIONSHIP, "New RelationShip...");
    menu.AppendSeparator();
    AppendCommand(menu, ID_ADD_MORE_TABLES, "Add more tables...");
    AppendCommand(menu, ID_ADD_MORE_FILES, "Add more files...");
  }
  PopupMenu(&menu, client);
}

void CTableView::OnAddDimension() {
  if (CField* field = FieldOrPicked()) {
    m_doc.GetProjectViewWnd().PostMessage(WM_ADD_DIMENSION_FROM_FIELD, reinterpret_cast<WPARAM>(field), 0);
  }
}

void CTableView::OnAddMeasure() {
  if (CField* field = FieldOrPicked()) {
    m_doc.GetProjectViewWnd().PostMessage(WM_ADD_MEASURE_FROM_FIELD, reinterpret_cast<WPARAM>(field), 0);
  }
}

void CTableView::OnNewLevel() {
  if (!m_doc.GetCurrentQuery()) return;
  CField* field = FieldOrPicked();
  if (!field) return;
  const CWndRef project = m_doc.GetProjectViewWnd();
  const auto post_level = [&project, field](CDimension* dimension) {
    project.PostMessage(WM_ADD_LEVEL_FROM_FIELD, reinterpret_cast<WPARAM>(field), reinterpret_cast<LPARAM>(dimension));
  };
  if (m_doc.m_arrDimensions.GetSize() == 0) {
    project.PostMessage(WM_ADD_DIMENSION_FROM_FIELD, reinterpret_cast<WPARAM>(field), 0);
  } else if (m_doc.m_arrDimensions.GetSize() == 1) {
    post_level(m_doc.m_arrDimensions[0]);
  } else {
    CSelectDimensionDlg dialog(&m_doc);
    if (RunModal(dialog) == IDOK && dialog.m_pDimension) post_level(dialog.m_pDimension);
  }
}

void CTableView::OnAddFilterCriteria() {
  CQuery* query = m_doc.GetCurrentQuery();
  CField* field = SelectedField();
  if (!query || !field) return;
  std::vector<CTable*> tables;
  for (const auto& table : query->m_arrTables) tables.push_back(table.get());
  CFiltersDlg dialog(&query->m_criterias, tables);
  dialog.m_pDoc = &m_doc;
  if (!query->HasCriterionOnField(field)) dialog.m_pAutoAddField = field;
  RunModal(dialog);
  Refresh();
  OnPreviewTable();
}

void CTableView::OnFilterCriteriaManager() {
  CQuery* query = m_doc.GetCurrentQuery();
  if (!query) return;
  std::vector<CTable*> tables;
  for (const auto& table : query->m_arrTables) tables.push_back(table.get());
  CFiltersDlg dialog(&query->m_criterias, tables);
  dialog.m_pDoc = &m_doc;
  RunModal(dialog);
  Refresh();
  OnPreviewTable();
}

void CTableView::OnOnClauseCriteria() {
  CQuery* query = m_doc.GetCurrentQuery();
  CRelation* relation = query ? query->m_pSelectedRelation : nullptr;
  if (!relation) return;
  CFiltersDlg dialog(&relation->m_criterias, {relation->m_pFirstField->m_pTable, relation->m_pSecondField->m_pTable});
  dialog.m_pDoc = &m_doc;
  RunModal(dialog);
  Refresh();
  OnPreviewTable();
}

void CTableView::OnNewRelationship() {
  CQuery* query = m_doc.GetCurrentQuery();
  if (!query) return;
  CJoinPropertiesDlg dialog(query);
  dialog.m_pField = SelectedField();
  if (RunModal(dialog) == IDOK && dialog.m_pField && dialog.m_pRelatedField) {
    CRelation* relation = MakeRelation(m_doc, dialog.m_pField, dialog.m_pRelatedField, dialog.m_nJoinType);
    m_diagram.RecalcRelation(relation);
    query->m_pSelectedRelation = relation;
    if (relation) query->m_pSelectedTable = nullptr;
  }
  Refresh();
  SetFocus();
}

void CTableView::OnProperties() {
  CQuery* query = m_doc.GetCurrentQuery();
  if (!query) return;
  if (CRelation* relation = query->m_pSelectedRelation) {
    CJoinPropertiesDlg dialog(query);
    dialog.m_nJoinType = relation->m_nJoinType;
    dialog.m_pField = relation->m_pFirstField;
    dialog.m_pRelatedField = relation->m_pSecondField;
    if (RunModal(dialog) == IDOK) {
      relation->m_nJoinType = dialog.m_nJoinType;
      if (relation->m_nJoinType == kJoinRight) {
        relation->m_pFirstField = dialog.m_pRelatedField;
        relation->m_pSecondField = dialog.m_pField;
        relation->m_nJoinType = kJoinLeft;
        m_diagram.RecalcRelation(relation);
      }
      m_doc.SetModifiedFlag(true);
    }
  } else if (CTable* table = query->m_pSelectedTable; table && table->m_nSourceKind == kSourceTextFiles) {
    OnTextFileProperties(*table);
  } else if (table) {
    for (const auto& field : table->m_arrFields) {
      field->m_bUsedInRelation = false;
      for (const auto& relation : query->m_arrRelations) {
        if (relation->m_pFirstField == field.get() || relation->m_pSecondField == field.get()) {
          field->m_bUsedInRelation = true;
        }
      }
    }
    CFieldsDlg dialog(&m_doc);
    dialog.m_pTable = table;
    dialog.m_strDisplayName = table->m_strDisplayName;
    CString source = table->m_strSourceName;
    source.Replace(u"\n", u".");
    dialog.m_strOriginalTable = source;
    for (const auto& other : query->m_arrTables) {
      if (other->m_strDisplayName.CompareNoCase(table->m_strDisplayName) != 0) {
        dialog.m_arrOtherNames.Add(other->m_strDisplayName);
      }
    }
    RunModal(dialog);
    m_doc.UpdateAllViews(nullptr, 0);
  }
  Refresh();
}

void CTableView::OnTextFileProperties(CTable& table) {
  const CString old_name = table.m_strDisplayName;
  if (!EditTextTable(m_doc, table)) return;
  Remeasure(table);
  RenameFieldReferences(*m_doc.GetCurrentQuery(), table, old_name);
  m_doc.SetModifiedFlag(true);
}

void CTableView::Remeasure(CTable& table) {
  wxClientDC dc(this);
  dc.SetFont(m_font);
  WxDiagramMetrics metrics(dc);
  table.CalcLayout(metrics);
  m_diagram.RecalcRelationsOf(&table);
}

void CTableView::OnDelete() {
  CQuery* query = m_doc.GetCurrentQuery();
  if (!query) return;
  if (CRelation* relation = query->m_pSelectedRelation) {
    if (AfxMessageBox(u"Are you sure you want to delete this relationship ?", MB_YESNO) != IDYES) return;
    query->m_pSelectedRelation = nullptr;
    query->m_arrRelations.RemoveAt(query->m_arrRelations.IndexOf(relation));
    m_doc.SetModifiedFlag(true);
    m_doc.UpdateAllViews(nullptr, 0);
    return;
  }
  CTable* table = query->m_pSelectedTable;
  if (!table) return;
  if (AfxMessageBox(u"Are you sure you want to delete this table ?", MB_YESNO) != IDYES) return;
  m_doc.DeleteTable(table);
  m_doc.UpdateAllViews(nullptr, 0);
}

void CTableView::OnAddTransformField() {
  if (CField* field = FieldOrPicked()) RunTransformField(*field, -1);
}

void CTableView::RunTransformField(CField& field, int start_command) {
  CTable& table = *field.m_pTable;
  if (!TransformField(m_doc, field, start_command)) return;
  Remeasure(table);
  m_doc.SetModifiedFlag(true);
  m_doc.UpdateAllViews(nullptr, 0);
  Refresh();
}

void CTableView::OnRemoveTransformedField() {
  CField* field = SelectedField();
  if (!field) return;
  if (AfxMessageBox(u"Are you sure you want to delete this transformed field ?", MB_YESNO) != IDYES) return;
  if (!field->IsTransformed()) return;
  CTable& table = *field->m_pTable;
  std::unique_ptr<CField> removed = DetachTransformedField(*m_diagram.GetQuery(), field);
  Remeasure(table);
  m_doc.SetModifiedFlag(true);
  m_doc.UpdateAllViews(nullptr, 0);
  Refresh();
}

void CTableView::OnCopy() {
  const CField* field = SelectedField();
  if (!field) return;
  auto& services = pelmaris::core::UiServices::Current();
  services.BeginWaitCursor();
  services.SetClipboardText(FieldReferenceText(*field));
  services.EndWaitCursor();
}

LRESULT CTableView::OnAddFilterOnField(WPARAM w_param, LPARAM) {
  auto* field = reinterpret_cast<CField*>(w_param);
  if (!OwnsField(field)) return 0;
  field->m_pTable->m_pSelectedField = field;
  m_diagram.SelectTable(field->m_pTable);
  OnAddFilterCriteria();
  return 0;
}

LRESULT CTableView::OnAddTransformedField(WPARAM w_param, LPARAM l_param) {
  auto* field = reinterpret_cast<CField*>(w_param);
  if (OwnsField(field)) RunTransformField(*field, static_cast<int>(l_param));
  return 0;
}
