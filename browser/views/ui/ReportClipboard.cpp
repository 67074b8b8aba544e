#include "browser/views/ui/ReportClipboard.h"

#include <wx/dataobj.h>

#include "platform/core/text_escape.h"
#include "platform/core/ui_services.h"
#include "platform/ui/clipboard_guard.h"
#include "platform/ui/wx_text.h"

bool CopyReportToClipboard(const CPelmarisReaderDoc& doc) {
  pelmaris::ui::ClipboardGuard locker;
  if (!locker) {
    AfxMessageBox(u"Cannot open the Clipboard");
    return false;
  }
  const std::vector<std::uint8_t> record = doc.ClipboardReportRecord();
  auto* custom = new wxCustomDataObject(wxDataFormat(kReportClipboardFormat));
  custom->SetData(record.size(), record.data());
  auto* composite = new wxDataObjectComposite();
  composite->Add(custom, true);
  // The text goes on as a C string: a NUL in a member's name would end it there.
  composite->Add(new wxTextDataObject(pelmaris::ui::ToWx(pelmaris::core::WithoutNul(doc.m_strLastMdx))));
  if (!wxTheClipboard->SetData(composite)) {
    AfxMessageBox(u"Cannot empty the Clipboard");
    return false;
  }
  return true;
}
