/*
 * Decodes a clipboard block and turns it into a report of the document. The block is read
 * completely before anything else, so a damaged one leaves the document as it was. Name and
 * position are chosen by comparing with the reports already there, and are therefore set before
 * the new report is added. From then on the document owns it, and a raw pointer serves to refresh,
 * render and select it.
 */
#include "dashboard/engine/ReportPaste.h"

#include <cstring>

#include "dashboard/engine/ReportIds.h"
#include "dashboard/resources/DashboardStrings.h"
#include "platform/core/file.h"
#include "platform/core/ui_services.h"

namespace {

struct ClipboardReportRecord {
  std::int32_t version = 0;
  std::int32_t viewKind = 0;
  CString cubePath;
  CString query;
};

bool ReadRecord(const std::vector<std::uint8_t>& block, ClipboardReportRecord& record) {
  std::uint32_t count = 0;
  if (block.size() < sizeof count) return false;
  std::memcpy(&count, block.data(), sizeof count);
  // Compared with what is left rather than by adding 4 to count, which could wrap round. A block
  // of 10 bytes has 6 after the count: a count of 7 is refused, 6 or less is read, and bytes
  // beyond the count are ignored.
  if (count > block.size() - sizeof count) return false;
  try {
    CMemFile file(std::vector<std::uint8_t>(block.begin() + sizeof count, block.begin() + sizeof count + count));
    CArchive ar(&file, CArchive::load);
    ar >> record.version >> record.viewKind >> record.cubePath >> record.query;
    return true;
  } catch (const CException&) {
    return false;
  }
}

bool NameTaken(const CDashboardDoc& document, const CString& name) {
  for (int i = 0; i < document.m_arrReports.GetSize(); ++i) {
    if (document.m_arrReports[i]->GetValue(IDS_NAME).CompareNoCase(name) == 0) return true;
  }
  return false;
}

// With "New Report" and "new report (2)" taken, the result is "New Report (3)", since case is
// ignored.
CString FreeReportName(const CDashboardDoc& document) {
  CString name = u"New Report";
  for (int n = 2; NameTaken(document, name); ++n) name.Format(u"New Report (%d)", n);
  return name;
}

// A tie goes to the position listed first: counts of 2, 1 and 1 give the second. Without positions
// the result is empty.
CString LeastUsedPosition(CDashboardDoc& document) {
  ListPortletPositions(document.m_arrPortletPositions, document.m_dashboard);
  CString best;
  int best_count = -1;
  for (int p = 0; p < document.m_arrPortletPositions.GetSize(); ++p) {
    const CString& position = document.m_arrPortletPositions[p];
    int count = 0;
    for (int i = 0; i < document.m_arrReports.GetSize(); ++i) {
      if (document.m_arrReports[i]->GetValue(IDS_POSITION).CompareNoCase(position) == 0) ++count;
    }
    if (best_count < 0 || count < best_count) {
      best = position;
      best_count = count;
    }
  }
  return best;
}

// 0 stands for a view without a report type here; the caller then leaves the type property unset.
unsigned ReportTypeOfView(int viewKind) {
  switch (viewKind) {
    case 1: return IDS_TABLE_REPORT;
    case 2: return IDS_PIE_REPORT;
    case 3: return IDS_BAR_REPORT;
    default: return 0;
  }
}

}  // namespace

CMyReport* PasteReportRecord(CDashboardDoc& document, const std::vector<std::uint8_t>& block) {
  ClipboardReportRecord record;
  if (!ReadRecord(block, record)) {
    AfxMessageBox(u"The report on the clipboard is damaged.");
    return nullptr;
  }
  auto report = std::make_unique<CMyReport>();
  report->SetValue(IDS_CUBE_PATH, record.cubePath);
  report->SetValue(IDS_MDX_QUERY, record.query);
  report->SetValue(IDS_NAME, FreeReportName(document));
  if (const unsigned type = ReportTypeOfView(record.viewKind); type != 0) report->SetValue(IDS_REPORT_TYPE, LoadDashboardString(type));
  report->SetValue(IDS_POSITION, LeastUsedPosition(document));
  // Taken before the move, which leaves report empty.
  CMyReport* added = report.get();
  document.m_arrReports.Add(std::move(report));
  VariableMap variables;
  document.BuildVariableMap(variables);
  added->RefreshProperties();
  document.RenderAll(variables, CString());
  document.SetModifiedFlag(true);
  document.m_pReportToSelect = added;
  document.m_pShownItem = added;
  return added;
}
