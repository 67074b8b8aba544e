/*
 * Previews a chosen file by copying it under its dashboard name into a temporary folder and
 * writing a page there. The folder lives as long as the dialog: the constructor makes it and the
 * destructor deletes it. OnOK only checks the name and the source; it imports nothing itself, so
 * the caller takes both values from the dialog afterwards.
 */
#include "dashboard/shell/ImportImageDependencyDlg.h"

#include <filesystem>

#include "dashboard/engine/FileDependency.h"
#include "dashboard/engine/SharedHelpers.h"
#include "dashboard/shell/TemplateScan.h"
#include "platform/core/file.h"
#include "platform/core/folders.h"
#include "platform/core/ui_services.h"

using pelmaris::core::FileExists;

CImportImageDependencyDlg::CImportImageDependencyDlg() : CDialogLogic(IDD) {
  // A new GUID gives each dialog its own folder, so deleting it cannot remove another dialog's
  // files.
  const CString folder = pelmaris::core::GetLocalAppDataFolder() + u"/Pelmaris/Temp/" + CreateGuidString();
  // Stored only on success; an empty path is what tells Preview and the destructor that there is
  // no folder.
  if (pelmaris::core::CreateDirectoryRecursive(folder) == pelmaris::core::ERROR_SUCCESS) m_strTempFolder = folder;
}

CImportImageDependencyDlg::~CImportImageDependencyDlg() {
  if (!m_strTempFolder.IsEmpty()) pelmaris::core::DeleteDirectoryRecursive(m_strTempFolder);
}

bool CImportImageDependencyDlg::OnInitDialog() {
  Preview();
  return true;
}

void CImportImageDependencyDlg::Preview() {
  if (m_strTempFolder.IsEmpty()) return;
  // A name with a folder part must not choose where the copy goes.
  bool valid = FileExists(m_strSource) && IsPlainFileName(m_strName);
  if (valid) {
    std::error_code error;
    // Overwriting lets a second file chosen under the same name replace the first copy. A failed
    // copy is reported through the error code, so it ends in the page for an invalid file and not
    // in an exception.
    std::filesystem::copy_file(std::filesystem::path(m_strSource.ToUtf8()), std::filesystem::path((m_strTempFolder + u"/" + m_strName).ToUtf8()),
                               std::filesystem::copy_options::overwrite_existing, error);
    valid = !error;
  }
  const CString page = WritePreviewPage(m_strTempFolder, m_strName, valid);
  if (!page.IsEmpty() && m_fnNavigate) m_fnNavigate(page);
}

void CImportImageDependencyDlg::OnBrowsed(const CString& path) {
  m_strSource = path;
  Preview();
}

bool CImportImageDependencyDlg::OnOK() {
  // The name is checked first, so when both values are wrong the user deals with the name before
  // the file.
  if (!CheckDependencyName(m_strName)) return false;
  if (FileExists(m_strSource)) return true;
  AfxMessageBox(u"Please select a valid file.", MB_ICONERROR);
  return false;
}
