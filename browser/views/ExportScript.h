#pragma once
// The lines of a view's Excel export script, handed to the document in one piece when complete
// (a line at a time would cost a system call each).
#include <string>
#include <string_view>

#include "browser/document/PelmarisReaderDoc.h"

class ExportScript {
 public:
  void Line(std::u16string_view line);
  // The opening: a workbook with its first sheet active.
  void WorkbookLines();
  // `objXL.Cells(<where>)="<caption>"`, the caption as a script literal's inside.
  void CaptionLine(std::u16string_view where, const CString& caption);
  // `objXL.Cells(<where>)=<value>`; no line for a value that is not finite, so the cell stays empty.
  void ValueLine(std::u16string_view where, double value);
  // Room for about as many more lines: a long table's script grows without copies.
  void Reserve(std::size_t lines);
  // Writes the lines to the document's open export script.
  void WriteTo(CPelmarisReaderDoc& document) const;
  std::size_t Length() const { return text_.size(); }

 private:
  static constexpr std::size_t kLineLength = 32;
  std::u16string text_;
};
