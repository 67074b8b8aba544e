#pragma once
// Views: windows that show a document. A view registers with its document (which notifies it
// through OnUpdate), answers the design's window messages through its message map, takes the
// focus when it is clicked, and becomes the frame's active view when it or one of its children
// gets the focus.
#include <memory>
#include <string>

#include <wx/panel.h>
#include <wx/scrolwin.h>

#include "platform/core/document.h"
#include "platform/core/wnd_ref.h"
#include "platform/ui/accelerator.h"

namespace pelmaris::ui {

class CFrameWndEx;

// The shared part of CView and CScrollView, over any wx window class.
class ViewCore : public pelmaris::core::DocumentView {
 public:
  ViewCore(wxWindow& window, CDocument* document, std::string class_name);
  ~ViewCore() override;

  CDocument* GetDocument() const { return document_; }
  std::string_view GetViewClassName() const override { return class_name_; }
  CWndRef GetWndRef() const override { return CWndRef(receiver_); }
  void OnUpdate(CCmdTarget* sender, LPARAM hint, void* hint_object) override;
  // Called once the frame is complete, before it shows.
  virtual void OnInitialUpdate();
  // Shortcuts tried before the frame's while this view is active.
  virtual const AcceleratorTable& GetAccelerators() const;

  // A message as a window procedure would get it: WM_COMMAND goes along the frame's command
  // chain, others to this view's message map (0 when it has no handler).
  LRESULT HandleMessage(UINT message, WPARAM w_param, LPARAM l_param);
  // Queues a message to this view (in order with every other posted message).
  void PostMessage(UINT message, WPARAM w_param = 0, LPARAM l_param = 0);

  wxWindow& GetWindow() const { return window_; }
  CFrameWndEx* GetParentFrame() const;
  // Makes this the frame's active view at once, with the focus in `focus` (the view or a control
  // of it). The frame learns of focus changes late: after a dialog of another pane closes, the
  // commands of a popup opened by a click here would be asked of that pane.
  void TakeActivation(wxWindow& focus);
  // Detaches from the document early (a document that goes first).
  void DetachDocument();

 private:
  wxWindow& window_;
  CDocument* document_;
  std::string class_name_;
  std::shared_ptr<pelmaris::core::MessageReceiver> receiver_;
};

class CView : public wxPanel, public ViewCore {
 public:
  CView(wxWindow* parent, CDocument* document, std::string class_name, wxWindowID id = wxID_ANY);
};

class CScrollView : public wxScrolled<wxPanel>, public ViewCore {
 public:
  CScrollView(wxWindow* parent, CDocument* document, std::string class_name, wxWindowID id = wxID_ANY);
  // The scrollable size of the drawing, in pixels. Positions stay in pixels; the wheel moves by
  // the default steps of that size: a line is a hundredth of it, a page a tenth.
  void SetScrollSizes(const wxSize& total);

 private:
  void OnMouseWheel(wxMouseEvent& event);

  wxSize line_{1, 1};
  wxSize page_{1, 1};
  int wheel_rotation_ = 0;  // of turns smaller than a notch, kept for the next
};

// The view a window belongs to (the window itself or an ancestor below the frame), or null.
ViewCore* FindViewOf(wxWindow* window);

}  // namespace pelmaris::ui
