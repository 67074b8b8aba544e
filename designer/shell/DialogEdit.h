#pragma once
// An expression edit as the dialogs' logic uses it: the caret for the syntax check and an
// undoable replacement of the selection. The window gives the logic its real control; until
// then the logic works on its own text (headless runs and tests).
#include "designer/model/ExpressionSyntax.h"

class CDialogEdit : public CExpressionEditControl {
 public:
  // Counted in GetText's text; -1 past the last line.
  int LineIndex(int line) const override;
  // The text with its lines ended by CR LF, whatever the control holds.
  virtual CString GetText() const = 0;
  // Replaces the selection (or inserts at the caret) and puts the caret after the text.
  virtual void ReplaceSel(const CString& text) = 0;
};

// Over a text the logic owns (lines end in CR LF, as the dialogs keep them).
class CTextDialogEdit final : public CDialogEdit {
 public:
  explicit CTextDialogEdit(CString& text) : text_(text) {}

  void SetSel(int start, int end) override;
  void SetFocus() override {}
  void ScrollCaret() override {}
  CString GetText() const override { return text_; }
  void ReplaceSel(const CString& text) override;

  int GetSelStart() const { return start_; }
  int GetSelEnd() const { return end_; }

 private:
  CString& text_;
  int start_ = 0;
  int end_ = 0;
};
