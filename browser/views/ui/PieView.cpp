#include "browser/views/ui/PieView.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>

#include "browser/document/PelmarisReaderApp.h"
#include "browser/views/ui/WaitDlg.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/wx_text.h"


namespace {

const wxColour kOutlineColour(0xC0, 0xC0, 0xC0);
const wxColour kLeaderColour(0x80, 0x80, 0x80);
const wxColour kLinkColour(0x00, 0x00, 0xFF);
constexpr int kDotSide = 10;
constexpr int kEdgeRoom = 10;  // between the window's edge and a drawing scrolled to its start

// A fifth of the screen's height, taken once.
double PieRadius() { return static_cast<double>(wxGetDisplaySize().GetHeight() / 5); }

}  // namespace

CPieView::CPieView(wxWindow* parent, CPelmarisReaderDoc* document)
    : CScrollView(parent, document, "CPieView"), m_Pie(PieRadius()), m_Tooltip(*this) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CPieView::OnPaint, this);
  Bind(wxEVT_MOTION, &CPieView::OnMouseMove, this);
  Bind(wxEVT_LEFT_UP, &CPieView::OnLeftUp, this);
  Bind(wxEVT_SIZE, &CPieView::OnSize, this);
  Bind(wxEVT_MOUSEWHEEL, &CPieView::OnMouseWheel, this);
}

void CPieView::OnInitialUpdate() {
  m_crHighlight = CPelmarisReaderApp::ParseHexColor(CPelmarisReaderApp::GetColorOrange());
  SetScrollSizes(wxSize(10, 10));
  Doc().ShowCurrentView();
  CScrollView::OnInitialUpdate();
}

void CPieView::OnUpdate(CCmdTarget*, LPARAM, void*) {
  if (HoldRefreshWhileWaiting(*this, [this] { OnUpdate(nullptr, 0, nullptr); })) return;
  if (Doc().GetViewType() != 2 || Doc().m_Dimensions.GetSize() < 1) return;
  Reload();
  SetFocus();
}

void CPieView::Reload() {
  CPelmarisReaderDoc& doc = Doc();
  if (doc.m_Dimensions.GetSize() < 1) return;
  CPieChart::MoveMeasuresOffRows(doc);
  m_Tooltip.Forget();  // the slices it pointed at go with the old model
  wxClientDC dc(this);
  const wxFont plain = MakeChartFont(doc.m_LogFont);
  const wxFont underlined = MakeChartFont(doc.m_LogFont, true);
  const DcChartTextMeasure measure(dc, plain, underlined);
  m_bValid = m_Pie.LoadData(doc, measure) ? 1 : 0;
  const wxSize client = GetClientSize();
  m_szClient = client;
  m_ptPendingStart.reset();
  if (m_bValid) {
    const CRect& bounds = m_Pie.m_rcBounds;
    SetScrollSizes(wxSize(bounds.Width(), bounds.Height()));
    UpdateCentre(client.x, client.y);
    // A pie larger than the window starts centred, but never with the start of its leftmost
    // (or topmost) caption out of view: the bounds are symmetric, so centring a long caption
    // on one side would scroll it off the edge for the empty room mirrored on the other.
    const CRect& content = m_Pie.m_rcContent;
    Scroll(std::clamp((bounds.Width() - client.x) / 2, 0, std::max(0, m_ptCentre.x + content.left - kEdgeRoom)),
           std::clamp((bounds.Height() - client.y) / 2, 0, std::max(0, m_ptCentre.y + content.top - kEdgeRoom)));
  } else {
    dc.SetFont(plain);
    const wxSize text = dc.GetTextExtent(ChartText(m_Pie.m_strMessage));
    SetScrollSizes(wxSize(text.x + 30, text.y + 30));
  }
  Refresh();
  doc.UpdateAllViews(this);
}

void CPieView::UpdateCentre(int cx, int cy) {
  const CRect& bounds = m_Pie.m_rcBounds;
  m_ptCentre.x = cx > bounds.Width() ? cx / 2 : bounds.Width() / 2;
  m_ptCentre.y = cy > bounds.Height() ? cy / 2 : bounds.Height() / 2;
}

CPoint CPieView::CentrePoint(const wxPoint& client) const {
  const wxPoint logical = CalcUnscrolledPosition(client);
  return {logical.x - m_ptCentre.x, logical.y - m_ptCentre.y};
}

void CPieView::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  DoPrepareDC(dc);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
  dc.Clear();
  if (!GetDocument()) return;  // its frame closed with the document and waits for deletion
  dc.SetFont(MakeChartFont(Doc().m_LogFont));
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
  if (!m_bValid) {
    if (!m_Pie.m_strMessage.IsEmpty()) dc.DrawText(ChartText(m_Pie.m_strMessage), 15, 15);
    return;
  }
  DrawPie(dc);
  DrawCaptions(dc);
}

// The pie, the disc, the leader lines and dots, smoothed.
void CPieView::DrawPie(wxDC& dc) {
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
  if (!gc) return;
  gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
  const double cx = m_ptCentre.x;
  const double cy = m_ptCentre.y;
  const int radius = static_cast<int>(m_Pie.m_dRadius);
  const int visible = m_Pie.CountVisibleSlices();
  if (visible >= 2) {
    const wxPen outline(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT), 1);
    for (const bool fill : {true, false}) {
      for (const auto& slice : m_Pie.m_Slices) {
        if (slice->m_dSweepAngle <= 0) continue;
        wxGraphicsPath path = gc->CreatePath();
        path.MoveToPoint(cx, cy);
        const double start = slice->m_dStartAngle / 180 * m_Pie.pi;
        path.AddArc(cx, cy, radius, start, start + slice->m_dSweepAngle / 180 * m_Pie.pi, true);
        path.CloseSubpath();
        if (fill) {
          gc->SetBrush(wxBrush(pelmaris::ui::FromColorRef(slice->m_crColor)));
          gc->FillPath(path);
        } else {
          gc->SetPen(outline);
          gc->StrokePath(path);
        }
      }
    }
  } else {
    gc->SetPen(wxPen(kOutlineColour, 1));
    gc->SetBrush(*wxTRANSPARENT_BRUSH);
    for (const auto& slice : m_Pie.m_Slices) {
      if (slice->m_dSweepAngle > 0) gc->SetBrush(wxBrush(pelmaris::ui::FromColorRef(slice->m_crColor)));  // the one visible slice
    }
    gc->DrawEllipse(cx - radius, cy - radius, 2 * radius, 2 * radius);
  }
  if (m_Pie.m_nDrillUpLevels > 0) {
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(pelmaris::ui::FromColorRef(m_crHighlight)));
    const int disc = CPieChart::kDiscRadius;
    gc->DrawEllipse(cx - disc, cy - disc, 2 * disc, 2 * disc);
  }
  gc->SetPen(wxPen(kLeaderColour, 1));
  for (const auto& slice : m_Pie.m_Slices) {
    const double end_x = cx + slice->m_ptLeaderEnd.x;
    const double end_y = cy + slice->m_ptLeaderEnd.y;
    gc->StrokeLine(cx + slice->m_ptEdge.x, cy + slice->m_ptEdge.y, end_x, end_y);
    gc->SetBrush(wxBrush(pelmaris::ui::FromColorRef(slice->m_crColor)));
    gc->DrawEllipse(end_x - 3, end_y - 3, 6, 6);
  }
}

void CPieView::DrawCaptions(wxDC& dc) {
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const wxColour text_colour = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  for (const auto& slice : m_Pie.m_Slices) {
    CRect label = slice->m_rcLabel;
    label.OffsetRect(m_ptCentre.x, m_ptCentre.y);
    if (slice->m_bLabelOnRight) {
      label.left += kDotSide;
    } else {
      label.right -= kDotSide;
    }
    dc.SetFont(MakeChartFont(Doc().m_LogFont, slice->m_bDrillable != 0));
    dc.SetTextForeground(slice->m_bDrillable ? kLinkColour : text_colour);
    // Measured in a 1000-pixel box: the caption breaks only where it did then.
    DrawWrappedText(dc, ChartText(slice->m_strCaption), wxRect(label.left, label.top, 1000, label.Height()), false);
  }
}

void CPieView::OnMouseMove(wxMouseEvent& event) {
  event.Skip();
  if (!m_bValid) return;
  pelmaris::ui::RunGuarded([&] {
    const CPoint point = CentrePoint(event.GetPosition());
    CPieSlice* hit = m_Pie.HitLeaderEnd(point);
    m_Pie.m_pHoverSlice = hit;
    const wxPoint screen = ClientToScreen(event.GetPosition());
    m_Tooltip.Track(hit, hit ? hit->m_strTitle : CString(), hit ? hit->m_strTooltipText : CString(), screen);
    if (!m_Tooltip.IsShown()) SetCursor(m_Pie.IsHandAt(point) ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
  });
}

void CPieView::OnLeftUp(wxMouseEvent& event) {
  event.Skip();
  m_Tooltip.Dismiss();
  if (!m_bValid || IsWaitingForWorker()) return;
  const CPoint point = CentrePoint(event.GetPosition());
  pelmaris::ui::RunGuarded([&] {
    if (m_Pie.DrillAt(Doc(), point)) Reload();
  });
}

void CPieView::OnSize(wxSizeEvent& event) {
  event.Skip();
  const wxSize client = GetClientSize();
  UpdateCentre(client.x, client.y);
  // The point in the middle of the window stays in the middle, so a pie that started centred
  // stays so whatever the window's size (the first load may come before the window has its
  // size, and a maximised window must not show the pie cut at its left).
  if (m_bValid) {
    const CRect& bounds = m_Pie.m_rcBounds;
    // Sizes come in steps: each goes on from the position the one before asked for.
    const wxPoint start = m_ptPendingStart.value_or(GetViewStart());
    m_ptPendingStart = wxPoint(
        std::clamp(start.x + (m_szClient.x - client.x) / 2, 0, std::max(0, bounds.Width() - client.x)),
        std::clamp(start.y + (m_szClient.y - client.y) / 2, 0, std::max(0, bounds.Height() - client.y)));
    CallAfter([this] {
      if (!m_ptPendingStart) return;
      Scroll(*m_ptPendingStart);
      m_ptPendingStart.reset();
    });
  }
  m_szClient = client;
  Refresh();
}

void CPieView::OnMouseWheel(wxMouseEvent& event) {
  if (event.ControlDown() || event.ShiftDown()) return;
  ScrollByWheel(*this, event);
}
