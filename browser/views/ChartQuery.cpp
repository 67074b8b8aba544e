#include "browser/views/ChartQuery.h"

#include <cmath>

#include "browser/document/QueryWorker.h"
#include "browser/views/HtmlText.h"
#include "platform/olap/mdx/cellset_objects.h"

using pelmaris::olap::mdx::Cellset;

std::shared_ptr<const Cellset> RunChartQuery(CPelmarisReaderDoc& document, const CString& mdx) {
  const CellsetQueryResult result = RunCellsetQuery(document, mdx);
  if (result.dropped) return nullptr;
  if (result.Succeeded() && result.cellset.Type() == pelmaris::core::VarType::Object) {
    const auto object = std::dynamic_pointer_cast<pelmaris::olap::mdx::CellsetObject>(result.cellset.GetObject());
    if (object && object->Result()) {
      document.NoteStateShown();
      return object->Result();
    }
  }
  document.ReportFailedQuery(mdx, result.error);
  return nullptr;
}

CString CurrentMeasureName(const CPelmarisReaderDoc& document) {
  const int index = document.GetMeasureIndex();
  if (index >= 0 && index < document.m_MeasureNames.GetSize()) return document.m_MeasureNames[index];
  return {};
}

ChartMember PositionMember(const CPelmarisReaderDoc& document, const pelmaris::olap::mdx::CellsetPosition& position) {
  ChartMember member;
  if (position.members.empty()) return member;
  const auto& last = position.members.back();
  member.unique_name = last.unique_name;
  member.caption = last.caption;
  member.drillable = document.IsMeasureName(last.unique_name) ? 0 : 1;
  return member;
}

double ChartCellValue(const pelmaris::core::Variant& value) {
  return CPelmarisReaderDoc::IsNumericVariant(value) ? CPelmarisReaderDoc::VariantToDouble(value) : 0;
}

void ChartExportScript::Line(std::u16string_view line) {
  text_ += line;
  text_ += u"\r\n";
}

void ChartExportScript::WorkbookLines() {
  for (const char16_t* line : {u"Set objXL = CreateObject(\"Excel.Application\")", u"Set objWorkBook = objXL.WorkBooks.Add",
                               u"If objWorkBook.WorkSheets.Count=0 Then", u"  objWorkBook.WorkSheets.Add", u"End if",
                               u"Set objWorkSheet = objWorkBook.WorkSheets(1)", u"objWorkSheet.Activate"}) {
    Line(line);
  }
}

void ChartExportScript::CaptionLine(std::u16string_view where, const CString& caption) {
  text_ += u"objXL.Cells(";
  text_ += where;
  text_ += u")=\"";
  text_ += ScriptText(caption).Str();
  Line(u"\"");
}

void ChartExportScript::ValueLine(std::u16string_view where, double value) {
  if (!std::isfinite(value)) return;
  text_ += u"objXL.Cells(";
  text_ += where;
  text_ += u")=";
  Line(ExportNumberText(value).Str());
}

void ChartExportScript::WriteTo(CPelmarisReaderDoc& document) const {
  // The document ends what it is given with CR LF.
  if (text_.size() >= 2) document.WriteExportScriptLine(CString(std::u16string_view(text_).substr(0, text_.size() - 2)));
}
