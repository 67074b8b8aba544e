/*
 * Finds line starts and replaces the selection within an expression's text.
 */
#include "designer/shell/DialogEdit.h"

#include <algorithm>

int CDialogEdit::LineIndex(int line) const {
  const CString text = GetText();
  int index = 0;
  for (int line_idx = 0; line_idx < line; ++line_idx) {
    const int end = text.Find(u"\r\n", index);
    if (end < 0) return -1;
    index = end + 2;
  }
  return index;
}

void CTextDialogEdit::SetSel(int start, int end) {
  const int length = text_.GetLength();
  start_ = std::clamp(start, 0, length);
  // Clamped against the new start, so a reversed selection becomes an empty one.
  end_ = std::clamp(end, start_, length);
}

void CTextDialogEdit::ReplaceSel(const CString& text) {
  SetSel(start_, end_);  // the text may have changed since the selection was made
  text_ = text_.Left(start_) + text + text_.Mid(end_);
  start_ = end_ = start_ + text.GetLength();
}
