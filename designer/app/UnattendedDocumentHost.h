#pragma once
// The document host of an unattended build: nobody is there to choose a file name, and the
// built project joins the recent-file list that the windowed designer shows.
#include "platform/core/document.h"
#include "platform/core/recent_file_list.h"

class UnattendedDocumentHost final : public pelmaris::core::DocumentHost {
 public:
  UnattendedDocumentHost();

  std::optional<CString> PromptSaveFileName(CDocument& document, const CString& proposed) override;
  void AddToRecentFileList(const CString& path) override;

 private:
  CRecentFileList recent_files_;
};
