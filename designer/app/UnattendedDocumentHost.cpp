#include "designer/app/UnattendedDocumentHost.h"

#include "designer/app/DesignerProcess.h"

UnattendedDocumentHost::UnattendedDocumentHost()
    : recent_files_(0, u"Recent File List", u"File%d", kRecentProjectCount) {}

std::optional<CString> UnattendedDocumentHost::PromptSaveFileName(CDocument&, const CString&) { return std::nullopt; }

void UnattendedDocumentHost::AddToRecentFileList(const CString& path) {
  // Read now, not at start: the windowed designer may have changed the list meanwhile.
  recent_files_.ReadList();
  recent_files_.Add(path);
  recent_files_.WriteList();
}
