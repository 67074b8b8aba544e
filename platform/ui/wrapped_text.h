#pragma once
// Long messages laid out for a box: the toolkit leaves a line of text whole, so a long error (a
// script's path and message) made a box wider than the screen, cut mid-sentence.
#include <wx/string.h>

class wxDC;

namespace pelmaris::ui {

// The text in lines no wider than width pixels in the DC's font: broken at blanks, and inside a
// word (a long path) only where the word alone is wider than a line, after its last "/" that
// fits when it has one. Line ends of the text are kept, a CR LF as one "\n".
wxString WrapText(const wxDC& dc, const wxString& text, int width);

// The width a message's lines get: some sixty characters of the DC's font, less on a small screen.
int MessageLineWidth(const wxDC& dc);

}  // namespace pelmaris::ui
