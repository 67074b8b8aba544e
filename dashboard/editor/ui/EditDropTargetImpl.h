#pragma once
// The editor as a drop target: text only (a file list is refused), a grey drop caret while
// a drag hovers, scrolling at the edges.
#include <wx/dnd.h>

class CMyEditor;

class CEditDropTargetImpl : public wxDropTarget {
 public:
  explicit CEditDropTargetImpl(CMyEditor* editor);

  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override;
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override;
  bool OnDrop(wxCoord x, wxCoord y) override;
  wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override;
  void OnLeave() override;

 private:
  wxDragResult Hover(wxCoord x, wxCoord y, wxDragResult def, bool scroll);
  CMyEditor* m_pEditor;
};
