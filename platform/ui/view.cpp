#include "platform/ui/view.h"

#include <algorithm>
#include <cstdlib>

#include <gtk/gtk.h>
#include <wx/toplevel.h>

#include "platform/ui/design_message.h"
#include "platform/ui/frame_wnd_ex.h"
#include "platform/ui/guarded_call.h"

namespace pelmaris::ui {

ViewCore::ViewCore(wxWindow& window, CDocument* document, std::string class_name)
    : window_(window), document_(document), class_name_(std::move(class_name)) {
  receiver_ = std::make_shared<pelmaris::core::MessageReceiver>(
      [this](UINT message, WPARAM w_param, LPARAM l_param) { return HandleMessage(message, w_param, l_param); });
  if (document_) document_->AddView(this);
  window_.Bind(EVT_DESIGN_MESSAGE, [this](DesignMessageEvent& event) {
    RunGuarded([&] { HandleMessage(event.GetMessage(), event.GetWParam(), event.GetLParam()); });
  });
  window_.Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& event) {
    if (CFrameWndEx* frame = GetParentFrame()) frame->SetActiveView(this);
    event.Skip();
  });
  // A drawn view takes no focus from a click by itself (the toolkit's controls do).
  const auto take_focus = [this](wxMouseEvent& event) {
    if (!window_.HasFocus()) window_.SetFocus();
    event.Skip();
  };
  window_.Bind(wxEVT_LEFT_DOWN, take_focus);
  window_.Bind(wxEVT_RIGHT_DOWN, take_focus);
  window_.Bind(wxEVT_MIDDLE_DOWN, take_focus);
}

ViewCore::~ViewCore() {
  if (CFrameWndEx* frame = GetParentFrame()) frame->ForgetView(this);
  DetachDocument();
}

void ViewCore::DetachDocument() {
  if (document_) document_->RemoveView(this);
  document_ = nullptr;
}

void ViewCore::OnUpdate(CCmdTarget*, LPARAM, void*) { window_.Refresh(); }

void ViewCore::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

const AcceleratorTable& ViewCore::GetAccelerators() const {
  static const AcceleratorTable none;
  return none;
}

LRESULT ViewCore::HandleMessage(UINT message, WPARAM w_param, LPARAM l_param) {
  if (message == WM_COMMAND) {
    CFrameWndEx* frame = GetParentFrame();
    const UINT id = static_cast<UINT>(w_param & 0xFFFF);
    // A command sent to this view is its own first, whichever view is active.
    if (HasCommandHandler(id) && OnCommand(id)) return 1;
    if (frame) return frame->RouteCommand(id) ? 1 : 0;
    return OnCommand(id) ? 1 : 0;
  }
  return OnMessage(message, w_param, l_param).value_or(0);
}

void ViewCore::PostMessage(UINT message, WPARAM w_param, LPARAM l_param) {
  GetWndRef().PostMessage(message, w_param, l_param);
}

CFrameWndEx* ViewCore::GetParentFrame() const {
  return dynamic_cast<CFrameWndEx*>(wxGetTopLevelParent(&window_));
}

void ViewCore::TakeActivation(wxWindow& focus) {
  focus.SetFocus();
  if (CFrameWndEx* frame = GetParentFrame()) frame->SetActiveView(this);
}

CView::CView(wxWindow* parent, CDocument* document, std::string class_name, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxWANTS_CHARS),
      ViewCore(*this, document, std::move(class_name)) {}

CScrollView::CScrollView(wxWindow* parent, CDocument* document, std::string class_name, wxWindowID id)
    : wxScrolled<wxPanel>(parent, id, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxWANTS_CHARS),
      ViewCore(*this, document, std::move(class_name)) {
  // The scroll bars take room of their own and show whenever the drawing is larger than the
  // window, as MFC's do, instead of overlaying it only while the pointer moves or it scrolls:
  // else a drawing cut at the window's edge gives no sign of the rest.
  GtkWidget* widget = static_cast<GtkWidget*>(GetHandle());
  if (GTK_IS_SCROLLED_WINDOW(widget)) gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(widget), FALSE);
  Bind(wxEVT_MOUSEWHEEL, &CScrollView::OnMouseWheel, this);
}

void CScrollView::SetScrollSizes(const wxSize& total) {
  SetScrollRate(1, 1);
  SetVirtualSize(total);
  page_ = wxSize(std::max(total.x / 10, 1), std::max(total.y / 10, 1));
  line_ = wxSize(std::max(page_.x / 10, 1), std::max(page_.y / 10, 1));
}

// A notch moves as many lines as the desktop's setting asks, a page at most.
void CScrollView::OnMouseWheel(wxMouseEvent& event) {
  const int delta = std::max(event.GetWheelDelta(), 1);
  wheel_rotation_ += event.GetWheelRotation();
  const int notches = wheel_rotation_ / delta;
  wheel_rotation_ -= notches * delta;
  if (notches == 0) return;
  const bool vertical = event.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL;
  const int line = vertical ? line_.y : line_.x;
  const int page = vertical ? page_.y : page_.x;
  const int lines = event.IsPageScroll() ? 0 : std::abs(notches) * std::max(event.GetLinesPerAction(), 1);
  const int pixels = event.IsPageScroll() ? page : std::min(lines * line, page);
  // Turning the wheel away from the user scrolls up, and to the right when tilted.
  const int step = (vertical ? -1 : 1) * (notches > 0 ? pixels : -pixels);
  const wxPoint start = GetViewStart();
  if (vertical) {
    Scroll(-1, std::max(0, start.y + step));
  } else {
    Scroll(std::max(0, start.x + step), -1);
  }
}

ViewCore* FindViewOf(wxWindow* window) {
  for (; window && !window->IsTopLevel(); window = window->GetParent()) {
    if (auto* view = dynamic_cast<ViewCore*>(window)) return view;
  }
  return nullptr;
}

}  // namespace pelmaris::ui
