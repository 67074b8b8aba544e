#pragma once
// An edit with the editor's own undo, for fields whose inserted texts (a variable tag, a
// function) Ctrl+Z must take back: a one-line form for settings fields, a multi-line form for
// expressions.
#include <wx/stc/stc.h>

#include "platform/core/cstring.h"

namespace pelmaris::ui {

// An undoable expression editor; one_line takes no line breaks (Enter presses the dialog's
// default button, Tab moves on as in any one-line edit).
wxStyledTextCtrl* MakeExpressionEditor(wxWindow* parent, int id, bool one_line);
// Sets the editor's text unless it already holds it (so its undo history stays).
void SetEditorText(wxStyledTextCtrl& editor, const CString& text);

}  // namespace pelmaris::ui
