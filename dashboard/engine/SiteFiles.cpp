/*
 * Decides which files a published site consists of and where each one goes. The constructor offers
 * them to Add in order of precedence: the first claim on a destination wins, a later one is
 * recorded as lost, and LeftOut turns the losses into sentences.
 */
#include "dashboard/engine/SiteFiles.h"

#include <algorithm>

#include "dashboard/engine/FileDependency.h"
#include "dashboard/engine/MyReport.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/RunTask.h"
#include "platform/core/text_escape.h"

namespace {

CString Quoted(const CString& text) { return u"\"" + pelmaris::core::LogValue(text) + u"\""; }

}  // namespace

SiteFiles::SiteFiles(const CDashboardDoc& document, const CString& folder, bool withDependencies, const CString& pageDestination) {
  Add({document.m_strTempFolder + u"/result.htm", pageDestination}, u"the page");
  for (const auto& report : document.m_arrReports) {
    if (!IsChartReport(*report)) continue;
    Add({PicturePath(*report), folder + report->m_strImageFileName}, u"the picture of the report " + Quoted(report->GetValue(IDS_NAME)));
  }
  if (withDependencies) {
    for (const auto& file : document.m_arrFileDependencies) {
      if (!IsPublishedFile(*file)) continue;
      Add({document.GetEmbeddedFilesFolder() + u"/" + file->m_strName, folder + file->m_strName}, u"the embedded file " + Quoted(file->m_strName));
    }
  }
  // The page is added first, when no name is taken yet, so index 0 exists and is the page; the
  // loop starts at 1 to keep it for last.
  for (std::size_t i = 1; i < m_named.size(); ++i) m_files.push_back(m_named[i].file);
  m_files.push_back(m_named[0].file);
}

void SiteFiles::Add(const PublishedFile& file, const CString& what) {
  const auto taken = std::find_if(m_named.begin(), m_named.end(), [&](const Named& named) { return named.file.destination == file.destination; });
  if (taken == m_named.end()) {
    m_named.push_back({file, what});
    return;
  }
  m_lost.push_back({what, taken->what, file.destination});
}

// The first letter of each text is replaced by a capital T, so whatever is given to Add must begin
// with "the": "the page" becomes "The page".
CString SiteFiles::LeftOut(const CString& notDone) const {
  CString text;
  for (const auto& lost : m_lost) {
    // Each line begins a sentence.
    text += u"\r\nT" + lost.what.Mid(1) + u" was not " + notDone + u": " + lost.winner + u" goes to the same name " + Quoted(lost.destination) + u".";
  }
  return text;
}
