#include "platform/ui/frame_wnd_ex.h"

#include <algorithm>

#include <wx/menu.h>
#include <wx/ribbon/buttonbar.h>

#include "platform/ui/cmd_ui.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/kind_of.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/ribbon_bar.h"
#include "platform/ui/view.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/wx_text.h"

namespace pelmaris::ui {
namespace {

// Only items that carry commands take part in update-UI; other windows keep their state.
bool IsCommandItem(const wxUpdateUIEvent& event) {
  wxObject* source = event.GetEventObject();
  return KindOf<wxMenu>(source) || KindOf<wxRibbonButtonBar>(source);
}

// Menu items carry shifted ids; ribbon buttons and shortcuts the design's own.
UINT CommandOf(const wxEvent& event) {
  if (KindOf<wxMenu>(event.GetEventObject())) return FromMenuId(event.GetId());
  return static_cast<UINT>(event.GetId());
}

// The item the event is about when it opens a submenu (such an item carries no command).
wxMenuItem* SubmenuEntryOf(const wxUpdateUIEvent& event) {
  auto* menu = KindOf<wxMenu>(event.GetEventObject());
  wxMenuItem* item = menu ? menu->FindChildItem(event.GetId()) : nullptr;
  return item && item->GetSubMenu() ? item : nullptr;
}

CMFCRibbonBar1* FindRibbonOf(wxWindow* window) {
  for (; window; window = window->GetParent()) {
    if (auto* ribbon = dynamic_cast<CMFCRibbonBar1*>(window)) return ribbon;
  }
  return nullptr;
}

}  // namespace

CFrameWndEx::CFrameWndEx(const wxString& title, const wxRect& rect)
    : wxFrame(nullptr, wxID_ANY, title, rect.GetPosition(), rect.GetSize()), app_title_(title) {
  Bind(wxEVT_MENU, &CFrameWndEx::OnMenu, this);
  Bind(wxEVT_UPDATE_UI, &CFrameWndEx::OnUpdateUi, this);
  Bind(wxEVT_CHAR_HOOK, &CFrameWndEx::OnCharHook, this);
  Bind(wxEVT_CLOSE_WINDOW, &CFrameWndEx::OnClose, this);
}

CFrameWndEx::~CFrameWndEx() {
  // Views reach the frame while they go; they must go while it is still whole.
  DestroyChildren();
}

CDocument* CFrameWndEx::GetActiveDocument() const {
  if (active_view_ && active_view_->GetDocument()) return active_view_->GetDocument();
  return document_;
}

void CFrameWndEx::SetActiveView(ViewCore* view) { active_view_ = view; }

void CFrameWndEx::ForgetView(ViewCore* view) {
  if (active_view_ == view) active_view_ = nullptr;
}

std::vector<CCmdTarget*> CFrameWndEx::GetCommandChain() const {
  return {active_view_, GetActiveDocument(), const_cast<CFrameWndEx*>(this), CWinAppEx::Get()};
}

bool CFrameWndEx::RouteCommand(UINT id) {
  bool handled = false;
  const std::vector<CCmdTarget*> chain = GetCommandChain();
  RunGuarded([&] { handled = core::RouteCommand(chain, id); });
  return handled;
}

void CFrameWndEx::RouteCommandUpdate(CCmdUI& cmd_ui) {
  const std::vector<CCmdTarget*> chain = GetCommandChain();
  RunGuarded([&] { core::RouteCommandUpdate(chain, cmd_ui); });
}

void CFrameWndEx::OnMenu(wxCommandEvent& event) {
  if (!RouteCommand(CommandOf(event))) event.Skip();
}

void CFrameWndEx::OnUpdateUi(wxUpdateUIEvent& event) {
  if (!IsCommandItem(event)) {
    event.Skip();
    return;
  }
  if (const wxMenuItem* entry = SubmenuEntryOf(event)) {
    // Greyed by the view it stays so; otherwise it is usable while one of its items is.
    if (entry->IsEnabled()) event.Enable(AnyItemEnabled(*entry->GetSubMenu()));
    return;
  }
  UpdateEventCmdUI cmd_ui(event, CommandOf(event));
  auto* bar = KindOf<wxRibbonButtonBar>(event.GetEventObject());
  CMFCRibbonBar1* ribbon = bar ? FindRibbonOf(bar) : nullptr;
  if (ribbon && ribbon->HasMenu(static_cast<int>(cmd_ui.m_nID))) {
    // A button that only opens a menu stays usable without a handler of its own.
    const std::vector<CCmdTarget*> chain = GetCommandChain();
    RunGuarded([&] {
      for (CCmdTarget* target : chain) {
        if (target && target->OnUpdateCommand(cmd_ui)) return;
      }
    });
    return;
  }
  RouteCommandUpdate(cmd_ui);
}

bool CFrameWndEx::AnyItemEnabled(const wxMenu& menu) {
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    if (item->IsSeparator()) continue;
    if (const wxMenu* submenu = item->GetSubMenu()) {
      if (item->IsEnabled() && AnyItemEnabled(*submenu)) return true;
      continue;
    }
    if (AskEnabled(FromMenuId(item->GetId())).value_or(item->IsEnabled())) return true;
  }
  return false;
}

void CFrameWndEx::OnCharHook(wxKeyEvent& event) {
  const int modifiers = event.GetModifiers();
  const int key = event.GetKeyCode();
  UINT command = active_view_ ? FindAccelerator(active_view_->GetAccelerators(), modifiers, key) : 0;
  if (command == 0) command = FindAccelerator(accelerators_, modifiers, key);
  if (command == 0) {
    event.Skip();
    return;
  }
  // A disabled command's shortcut does nothing, as its button would.
  if (AskEnabled(command).value_or(false)) RouteCommand(command);
}

std::optional<bool> CFrameWndEx::AskEnabled(UINT command) {
  RecordedCmdUI state(command);
  RouteCommandUpdate(state);
  return state.enabled;
}

void CFrameWndEx::InitialUpdateFrame(bool make_visible) {
  RunGuarded([&] {
    if (document_) {
      for (core::DocumentView* view : document_->GetViews()) {
        if (auto* core_view = dynamic_cast<ViewCore*>(view)) core_view->OnInitialUpdate();
      }
    }
  });
  if (make_visible && !IsShown()) Show();
}

void CFrameWndEx::OnUpdateFrameTitle(const CString& title) {
  SetTitle(ToWx(title) + " - " + app_title_);
}

bool CFrameWndEx::OnCloseFrame() {
  CDocument* document = GetActiveDocument();
  return !document || document->CanCloseFrame();
}

void CFrameWndEx::OnClose(wxCloseEvent& event) {
  bool may_close = true;
  if (!RunGuarded([&] { may_close = OnCloseFrame(); })) may_close = false;
  if (!may_close && event.CanVeto()) {
    event.Veto();
    return;
  }
  Destroy();
}

}  // namespace pelmaris::ui
