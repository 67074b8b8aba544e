#pragma once
// A read-only text in many lines (a generated statement, a program's output) that wraps to the
// box. The toolkit's own text control breaks a long name or path with a hyphen of its own, which
// the reader takes for part of it and which a screen reader reads out: this view wraps between
// words, or inside a word too long for a line, and adds nothing.
#include <wx/stc/stc.h>

#include "platform/core/cstring.h"

namespace pelmaris::ui {

wxStyledTextCtrl* MakeWrappingTextView(wxWindow* parent, int id, const wxSize& min_size);
// Shows text with its lines ending in LF alone, as text copied on this desktop does; unchanged
// text is left alone, so the view stays where the user scrolled to.
void ShowWrappingText(wxStyledTextCtrl& view, CString text);

}  // namespace pelmaris::ui
