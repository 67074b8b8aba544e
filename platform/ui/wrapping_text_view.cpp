#include "platform/ui/wrapping_text_view.h"

#include "platform/ui/expression_editor.h"

namespace pelmaris::ui {

wxStyledTextCtrl* MakeWrappingTextView(wxWindow* parent, int id, const wxSize& min_size) {
  wxStyledTextCtrl* view = MakeExpressionEditor(parent, id, false);
  view->SetMinSize(min_size);
  view->SetEOLMode(wxSTC_EOL_LF);
  view->SetWrapMode(wxSTC_WRAP_WORD);
  view->SetUseHorizontalScrollBar(false);
  view->SetMarginLeft(4);  // the text not flush against the box's edge
  view->SetReadOnly(true);
  // Nothing can be typed here, so Tab moves on, as it does from the toolkit's read-only text.
  view->Bind(wxEVT_KEY_DOWN, [view](wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_TAB || event.ControlDown()) {
      event.Skip();
      return;
    }
    view->Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
  });
  return view;
}

void ShowWrappingText(wxStyledTextCtrl& view, CString text) {
  text.Replace(u"\r\n", u"\n");
  text.Replace(u'\r', u'\n');
  view.SetReadOnly(false);
  SetEditorText(view, text);
  view.SetReadOnly(true);
}

}  // namespace pelmaris::ui
