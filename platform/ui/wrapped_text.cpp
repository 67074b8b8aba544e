#include "platform/ui/wrapped_text.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/display.h>
#include <wx/tokenzr.h>

namespace pelmaris::ui {
namespace {

int WidthOf(const wxDC& dc, const wxString& text) { return dc.GetTextExtent(text).x; }

// The length of the longest head of a word that fits, at least one character so that every
// step makes progress; cut after a path separator where one fits.
size_t FittingHead(const wxDC& dc, const wxString& word, int width) {
  size_t length = 1;
  while (length < word.length() && WidthOf(dc, word.Left(length + 1)) <= width) ++length;
  const size_t separator = word.Left(length).find_last_of("/\\");
  if (separator != wxString::npos && separator + 1 < length) return separator + 1;
  return length;
}

void WrapLine(const wxDC& dc, const wxString& line, int width, wxString& out) {
  wxString current;
  wxStringTokenizer words(line, " ", wxTOKEN_RET_EMPTY_ALL);
  while (words.HasMoreTokens()) {
    wxString word = words.GetNextToken();
    const wxString joined = current.empty() ? word : current + " " + word;
    if (WidthOf(dc, joined) <= width) {
      current = joined;
      continue;
    }
    if (!current.empty()) out << current << "\n";
    while (WidthOf(dc, word) > width) {
      const size_t head = FittingHead(dc, word, width);
      out << word.Left(head) << "\n";
      word = word.Mid(head);
    }
    current = word;
  }
  out << current;
}

}  // namespace

wxString WrapText(const wxDC& dc, const wxString& text, int width) {
  // Messages end their lines with CR LF; the toolkit would draw the CR as a second line end.
  wxString unified = text;
  unified.Replace("\r\n", "\n");
  wxString out;
  wxStringTokenizer lines(unified, "\n", wxTOKEN_RET_EMPTY_ALL);
  bool first = true;
  while (lines.HasMoreTokens()) {
    if (!first) out << "\n";
    first = false;
    WrapLine(dc, lines.GetNextToken(), width, out);
  }
  return out;
}

int MessageLineWidth(const wxDC& dc) {
  constexpr int kCharacters = 60;
  // Room for the box's icon, margins and the window manager's frame.
  constexpr int kBoxMargins = 160;
  const int screen = wxDisplay(0u).GetClientArea().width;
  return std::max(dc.GetCharWidth() * 10, std::min(dc.GetCharWidth() * kCharacters, screen - kBoxMargins));
}

}  // namespace pelmaris::ui
