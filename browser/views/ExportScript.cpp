/*
 * Collects script lines in one UTF-16 string, each ended by CR LF, until WriteTo hands them to the
 * document. Caption and value lines are appended piece by piece, and a final call to Line closes
 * them.
 */
#include "browser/views/ExportScript.h"

#include <cmath>

#include "browser/views/HtmlText.h"
#include "platform/core/long_text.h"

void ExportScript::Line(std::u16string_view line) {
  text_ += line;
  text_ += u"\r\n";
}

void ExportScript::WorkbookLines() {
  for (const char16_t* line : {u"Set objXL = CreateObject(\"Excel.Application\")", u"Set objWorkBook = objXL.WorkBooks.Add",
                               u"If objWorkBook.WorkSheets.Count=0 Then", u"  objWorkBook.WorkSheets.Add", u"End if",
                               u"Set objWorkSheet = objWorkBook.WorkSheets(1)", u"objWorkSheet.Activate"}) {
    Line(line);
  }
}

void ExportScript::CaptionLine(std::u16string_view where, const CString& caption) {
  text_ += u"objXL.Cells(";
  text_ += where;
  text_ += u")=\"";
  AppendScriptText(text_, caption);
  Line(u"\"");
}

void ExportScript::ValueLine(std::u16string_view where, double value) {
  // Tested before anything is appended, so a skipped value leaves no half-written line.
  if (!std::isfinite(value)) return;
  text_ += u"objXL.Cells(";
  text_ += where;
  text_ += u")=";
  AppendExportNumberText(text_, value);
  Line({});
}

// An estimate on top of the present text: 100 lines reserve room for 3200 more characters.
void ExportScript::Reserve(std::size_t lines) { pelmaris::core::ReserveLongText(text_, text_.size() + lines * kLineLength); }

void ExportScript::WriteTo(CPelmarisReaderDoc& document) const { document.WriteExportScriptText(text_); }
