#pragma once
// What the designer's model dialogs share in their windows: line ends between the logic
// (CR LF) and wx ("\n"), popups at a button's top right corner, the arrow button, and the
// expression edits as the logic sees them.
#include <optional>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include "designer/shell/DialogEdit.h"
#include "designer/shell/PopupMenuItem.h"
#include "platform/ui/expression_editor.h"

namespace designer_ui {

wxString ToWxLines(const CString& text);
CString FromWxLines(const wxString& text);

// Shows the menu with its top left corner at the button's top right corner and returns the
// design's command chosen; nullopt when the menu is empty or nothing was chosen.
std::optional<UINT> PopupAtTopRight(wxWindow& button, const CPopupMenu& menu);

// The small square button that opens a menu ("▶", or ">" when the font cannot show it).
wxButton* MakeArrowButton(wxWindow* parent, int id);

using pelmaris::ui::MakeExpressionEditor;
using pelmaris::ui::SetEditorText;

// "Label:" and the control in a row; the control takes the rest of the width.
wxSizer* LabeledRow(wxWindow* parent, const wxString& label, wxWindow* control, int label_width = 110);

// A wxStyledTextCtrl for the logic: CR LF text, positions through the control's own.
class CStcDialogEdit final : public CDialogEdit {
 public:
  explicit CStcDialogEdit(wxStyledTextCtrl& editor) : editor_(editor) {}
  void SetSel(int start, int end) override;
  void SetFocus() override { editor_.SetFocus(); }
  void ScrollCaret() override { editor_.EnsureCaretVisible(); }
  CString GetText() const override;
  void ReplaceSel(const CString& text) override;

 private:
  int Position(int index) const;
  wxStyledTextCtrl& editor_;
};

// A multi-line wxTextCtrl for the logic: its "\n" positions mapped from CR LF indexes.
class CTextCtrlDialogEdit final : public CDialogEdit {
 public:
  explicit CTextCtrlDialogEdit(wxTextCtrl& edit) : edit_(edit) {}
  void SetSel(int start, int end) override;
  void SetFocus() override { edit_.SetFocus(); }
  void ScrollCaret() override { edit_.ShowPosition(edit_.GetInsertionPoint()); }
  CString GetText() const override { return FromWxLines(edit_.GetValue()); }
  void ReplaceSel(const CString& text) override { edit_.WriteText(ToWxLines(text)); }

 private:
  long Position(int index) const;
  wxTextCtrl& edit_;
};

}  // namespace designer_ui
