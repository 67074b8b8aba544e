#pragma once
// The fixed-width break editor: the file's lines in a fixed-pitch font, a vertical line at
// each break; a click sets or removes the break at the nearest character boundary.
#include <vector>

#include <wx/scrolbar.h>
#include <wx/vlbox.h>

#include "designer/textfiles/FixedColumnBreaks.h"
#include "platform/core/cstring.h"

class CFixedListCtrl : public wxVListBox {
 public:
  CFixedListCtrl(wxWindow* parent, int id, CFixedColumnBreaks& breaks);

  // The font of the file's lines wherever the wizard shows them: Liberation Mono 10 pt (metrics
  // of Courier New), else the toolkit's fixed-pitch family.
  static wxFont LineFont();
  // The font and its measures.
  void CreateFont();
  void SetLines(const std::vector<CString>& lines, int max_line_chars);
  // Pixels the lines are scrolled to the left; the page's horizontal bar sets it.
  void SetScrollX(int pixels);
  int GetAveCharWidth() const { return m_nAveCharWidth; }
  int GetCharWidth() const { return m_nCharWidth; }

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t item) const override;
  wxCoord OnMeasureItem(size_t item) const override;
  void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t item) const override;

 private:
  void OnLeftUp(wxMouseEvent& event);

  CFixedColumnBreaks& m_breaks;
  std::vector<CString> m_lines;
  mutable int m_nCharWidth = 0;  // measured at each drawing; 0 until the first line is drawn
  wxColour m_clrLine;
  wxColour m_clrBack;
  int m_nAveCharWidth = 0;
  int m_nLineHeight = 0;
  int m_nMaxLineChars = 0;
  int m_nScrollX = 0;
  wxFont m_font;
};
