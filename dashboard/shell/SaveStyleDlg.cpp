/*
 * Offers the folder's existing style names and turns the chosen name into a file path. OnOK
 * validates the name before GetPath builds anything from it, then looks for that file on disk.
 */
#include "dashboard/shell/SaveStyleDlg.h"

#include <filesystem>

#include "dashboard/engine/Styles.h"
#include "dashboard/shell/StyleFiles.h"
#include "platform/core/ui_services.h"

bool CSaveStyleDlg::OnInitDialog() {
  FillNames();
  return true;
}

void CSaveStyleDlg::FillNames() {
  m_arrNames.RemoveAll();
  for (const StyleFile& style : ListStyleFiles(m_strFolder)) m_arrNames.Add(style.name);
}

CString CSaveStyleDlg::GetPath() const { return StyleFilePath(m_strFolder, m_strName); }

bool CSaveStyleDlg::OnOK() {
  if (!IsValidStyleName(m_strName)) {
    AfxMessageBox(kInvalidStyleNameMessage);
    return false;
  }
  std::error_code error;
  // The error_code overload does not throw; a path that is not there closes the dialog without a
  // question.
  if (!std::filesystem::exists(std::filesystem::path(GetPath().ToUtf8()), error)) return true;
  return AfxMessageBox(u"This style already exists. Do you want to overwrite it?", MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
}
