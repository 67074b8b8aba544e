#pragma once
// The main frame of a document window. Commands from menus, the ribbon and popups go along one
// chain: the active view, its document, the frame, the application; the first handler wins.
// Update-UI asks the same chain (at idle and before a popup opens) and disables commands
// nobody handles; an entry that opens a submenu is enabled while any of its items is.
// Shortcuts (the active view's table first) are applied before any child sees the key, so they
// also work while a web page has the focus.
#include <optional>
#include <vector>

#include <wx/frame.h>
#include <wx/menu.h>

#include "platform/core/cmd_target.h"
#include "platform/core/document.h"
#include "platform/ui/accelerator.h"

namespace pelmaris::ui {

class ViewCore;

class CFrameWndEx : public wxFrame, public CCmdTarget {
 public:
  CFrameWndEx(const wxString& title, const wxRect& rect);
  ~CFrameWndEx() override;

  void SetDocument(CDocument* document) { document_ = document; }
  CDocument* GetActiveDocument() const;
  ViewCore* GetActiveView() const { return active_view_; }
  void SetActiveView(ViewCore* view);
  // A view that goes away stops being the active one.
  void ForgetView(ViewCore* view);

  void SetAccelerators(AcceleratorTable table) { accelerators_ = std::move(table); }

  // Runs the command on the chain inside the handler wrapper; false when nobody handled it.
  bool RouteCommand(UINT id);
  // Fills the item's state from the chain; unhandled commands are disabled.
  void RouteCommandUpdate(CCmdUI& cmd_ui);
  std::vector<CCmdTarget*> GetCommandChain() const;

  // Calls OnInitialUpdate of every view of the document, then shows the frame.
  virtual void InitialUpdateFrame(bool make_visible = true);
  // The document's title changed; the caption shows it before the program's name, as
  // "sales - Pelmaris Reader".
  virtual void OnUpdateFrameTitle(const CString& title);
  // Asked when the user closes the frame; true lets it close. The default asks the document.
  virtual bool OnCloseFrame();

 private:
  void OnMenu(wxCommandEvent& event);
  void OnUpdateUi(wxUpdateUIEvent& event);
  bool AnyItemEnabled(const wxMenu& menu);
  // What the command's update handlers say of its enabled state; nothing when none answers.
  std::optional<bool> AskEnabled(UINT command);
  void OnCharHook(wxKeyEvent& event);
  void OnClose(wxCloseEvent& event);

  const wxString app_title_;
  CDocument* document_ = nullptr;
  ViewCore* active_view_ = nullptr;
  AcceleratorTable accelerators_;
};

}  // namespace pelmaris::ui
