/*
 * Turns a text drag over the editor into drop feedback and, at the end, an insertion by the editor
 * core. Entering and moving both go through Hover, which shows the drop caret and chooses copy or
 * move; only moving scrolls. A drop is first accepted by OnDrop, after which wxWidgets calls
 * OnData to fetch and insert the text. Leaving or dropping hides the caret again.
 */
#include "dashboard/editor/ui/EditDropTargetImpl.h"

#include <wx/dataobj.h>

#include "dashboard/editor/ui/MyEditor.h"
#include "platform/ui/wx_text.h"

// The base class owns the data object. As it holds text, GetMatchingPair finds no format for other
// kinds of data.
CEditDropTargetImpl::CEditDropTargetImpl(CMyEditor* editor) : wxDropTarget(new wxTextDataObject), m_pEditor(editor) {}

wxDragResult CEditDropTargetImpl::Hover(wxCoord x, wxCoord y, wxDragResult def, bool scroll) {
  CEditorCore& core = m_pEditor->Core();
  if (GetMatchingPair() == wxDF_INVALID) {
    core.HideDropCaret();
    m_pEditor->Refresh(false);
    return wxDragNone;
  }
  if (scroll) {
    const wxSize size = m_pEditor->GetClientSize();
    core.DragAutoScroll(x, y, size.x, size.y);
  }
  core.ShowDropCaret(x, y);
  m_pEditor->Refresh(false);
  // Another window's drag that suggests a copy (the cube tree allows nothing else) gets one:
  // a move would be refused. A drag out of this editor moves unless Ctrl is held.
  const bool copy_only = !core.IsDragSourceActive() && def == wxDragCopy;
  return wxGetKeyState(WXK_CONTROL) || copy_only ? wxDragCopy : wxDragMove;
}

wxDragResult CEditDropTargetImpl::OnEnter(wxCoord x, wxCoord y, wxDragResult def) { return Hover(x, y, def, false); }

wxDragResult CEditDropTargetImpl::OnDragOver(wxCoord x, wxCoord y, wxDragResult def) { return Hover(x, y, def, true); }

bool CEditDropTargetImpl::OnDrop(wxCoord, wxCoord) { return GetMatchingPair() != wxDF_INVALID; }

wxDragResult CEditDropTargetImpl::OnData(wxCoord x, wxCoord y, wxDragResult def) {
  CEditorCore& core = m_pEditor->Core();
  core.HideDropCaret();
  m_pEditor->Refresh(false);
  // GetData fills the data object from the drag source, so it must succeed before the text is
  // read.
  if (!GetData()) return wxDragNone;
  const auto* text = static_cast<wxTextDataObject*>(GetDataObject());
  return core.DropText(pelmaris::ui::ToCString(text->GetText()), x, y) ? def : wxDragNone;
}

void CEditDropTargetImpl::OnLeave() {
  m_pEditor->Core().HideDropCaret();
  m_pEditor->Refresh(false);
}
