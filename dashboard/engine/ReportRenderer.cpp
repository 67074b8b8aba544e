/*
 * Renders a report in two steps: its content, a table or a picture file, is produced first, then
 * set into the portlet template and written as a page. RenderReport fills in the paths and clears
 * the error text before the first step, because the chart functions draw to the path stored in the
 * report and the error text afterwards tells a failed render from a good one. Failed content still
 * gives a page, with the error in its place; a refused image name gives none.
 */
#include "dashboard/engine/ReportRenderer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "dashboard/engine/AxisCharts.h"
#include "dashboard/engine/FileDependency.h"
#include "dashboard/engine/HtmlTemplate.h"
#include "platform/core/text_escape.h"
#include "dashboard/engine/PieChart.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/TableReport.h"
#include "platform/core/file.h"
#include "platform/core/percent_encoding.h"

namespace {

// A type not listed counts as produced, without drawing anything; the page then shows what the
// report's table HTML holds.
bool ProduceContent(CMyReport* report, VariableMap& variables, const pelmaris::graphics::TextMeasurer& measurer) {
  const CString& image = report->m_strImagePath;
  switch (report->GetInt(IDS_REPORT_TYPE)) {
    case IDS_TABLE_REPORT: return BuildTableHtml(variables, report);
    case IDS_PIE_REPORT: return RenderPieChart(report, variables, image, measurer);
    case IDS_COLUMN_REPORT: return RenderColumnChart(report, variables, image, measurer);
    case IDS_BAR_REPORT: return RenderBarChart(report, variables, image, measurer);
    case IDS_LINE_REPORT: return RenderLineChart(report, variables, image, measurer);
    default: return true;
  }
}

// Percent-encoding makes the name fit a URL, and escaping then makes that URL fit the attribute,
// so the order matters. The source is a bare file name: page and picture must stay in the same
// folder.
CString ReportContent(const CMyReport& report) {
  if (!IsChartReport(report)) return report.m_strTableHtml;
  return u"<img border=0 src=\"" + pelmaris::core::HtmlEscape(pelmaris::core::PercentEncode(report.m_strImageFileName)) + u"\">";
}

// Takes the report's place, so a failed query is seen where its table or picture would be.
CString ErrorContent(const CMyReport& report) {
  return u"<div style=\"color:#c00000;border:1px solid #c00000;padding:4px;font:10pt sans-serif\">Report \"" +
         pelmaris::core::HtmlEscape(report.GetValue(IDS_NAME)) + u"\" could not be shown: " +
         pelmaris::core::HtmlEscape(report.m_strError) + u"</div>";
}

// The content goes in last, so text from a query result that looks like a color, text or variable
// tag is shown as it is and not replaced.
CString PortletBody(const CMyReport& report, const VariableMap& variables, const CString& content) {
  CString body = report.GetValue(IDS_PORTLET_TEMPLATE);
  if (body.IsEmpty()) body = kReportTag;
  // The tags are listed once, from the template as stored; a new tag brought in by a replaced
  // value does not join the loop.
  const CHtmlTemplate portlet(body);
  for (const auto& tag : portlet.m_arrTags) {
    if (tag->m_nKind == kTagColor) {
      ReplaceTemplateTag(body, kColorTagStart + tag->m_strName, report.GetHtmlColor(u"Portlet:" + tag->m_strName));
    } else if (tag->m_nKind == kTagText) {
      ReplaceTemplateTag(body, kTextTagStart + tag->m_strName, report.GetValueByName(u"Portlet:" + tag->m_strName));
    }
  }
  ReplaceVariableTagsInPage(body, variables);
  ReplaceAll(body, kReportTag, content);
  return body;
}

void WriteReportPage(CMyReport& report, const VariableMap& variables, const CString& content) {
  report.m_strPortletHtml = PortletBody(report, variables, content);
  WriteHtmlPage(report.m_strPagePath, u"<html><body background=\"res://dashboard/background.gif\">" +
                                          report.m_strPortletHtml + u"</body></html>");
}

}  // namespace

bool RenderReport(CMyReport* report, const CString& folder, VariableMap* variables,
                  const pelmaris::graphics::TextMeasurer& measurer) {
  // Variables are filled in before the name is checked, since a variable's value can be what makes
  // it unfit.
  const CString image_name = WithVariables(report->GetValue(IDS_IMAGE_FILENAME), *variables);
  report->m_strImageFileName = image_name + u".png";
  if (!IsPlainFileName(image_name)) {
    // No path is made from a refused name, so nothing can write or publish outside the folder.
    report->m_strPagePath.Empty();
    report->m_strImagePath.Empty();
    report->m_strError = u"the image file name \"" + image_name + u"\" is not a plain file name";
    return false;
  }
  report->m_strPagePath = folder + u"/" + image_name + u".htm";
  report->m_strImagePath = folder + u"/" + report->m_strImageFileName;
  // Cleared first: a failure leaves its text here, so publishing can tell the render failed.
  report->m_strError.Empty();
  if (!ProduceContent(report, *variables, measurer)) {
    // An empty error text means a good render to the publishing code, so a failure without a
    // reason gets one here.
    if (report->m_strError.IsEmpty()) report->m_strError = u"the result of the query could not be read";
    WriteReportPage(*report, *variables, ErrorContent(*report));
    return false;
  }
  WriteReportPage(*report, *variables, ReportContent(*report));
  return true;
}

void WriteHtmlPage(const CString& path, const CString& text) {
  const std::string bytes = "\xEF\xBB\xBF" + text.ToUtf8();
  const int fd = ::open(path.ToUtf8().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw CFileException(CFileException::OsErrorToCause(errno), errno, path);
  const bool written = pelmaris::core::WriteAll(fd, bytes);
  // Saved at once, because close can change errno.
  const int write_error = errno;
  // close comes first in the condition, so the descriptor is released after a failed write too. A
  // failed close also counts, as some file systems report a lost write only there.
  if (::close(fd) != 0 || !written) throw CFileException(CFileException::hardIO, written ? errno : write_error, path);
}
