#pragma once
// The editor's text: an array of owned UTF-16 lines with implicit line breaks between them.
#include <string_view>
#include <vector>

#include "dashboard/editor/EditorTypes.h"
#include "platform/core/cstring.h"

class CEditorText {
 public:
  int LineCount() const { return static_cast<int>(m_lines.size()); }
  int LineLength(int line) const { return Line(line).length; }
  std::u16string_view LineText(int line) const;
  const SLineInfo& Line(int line) const;
  SLineInfo& Line(int line);

  // length -1: up to the terminating NUL (a null text then gives an empty line); index -1
  // appends, otherwise the line goes before that index.
  void AddLine(const char16_t* text, int length, int index);
  // length -1: up to NUL (a null text does nothing); 0 does nothing.
  void AppendToLine(int line, const char16_t* text, int length);

  // Inserts text at pos; CR LF and a lone CR break lines, a lone LF stays in the line. The
  // new lines are spliced in at once. Returns the position after the inserted text.
  SEditPos Insert(SEditPos pos, std::u16string_view text);
  // Removes [start, end), joining the start and end lines; start must not be after end.
  void Remove(SEditPos start, SEditPos end);
  // The text of [start, end), lines joined by CR LF.
  CString Copy(SEditPos start, SEditPos end) const;
  void Clear() { m_lines.clear(); }

  SEditPos End() const { return m_lines.empty() ? SEditPos{} : SEditPos{LineLength(LineCount() - 1), LineCount() - 1}; }

 private:
  static SLineInfo MakeLine(const char16_t* text, int length);
  void CheckLine(int line) const;

  std::vector<SLineInfo> m_lines;
};

// Text from files, the clipboard and drops uses LF: every lone LF becomes CR LF, so that it
// breaks the line (the store itself keeps a lone LF as a character).
CString LinesFromOutside(std::u16string_view text);
// The editor's CR LF line breaks as this platform's LF, for the clipboard.
CString LinesToOutside(std::u16string_view text);
