#include "designer/textfiles/ui/TextFilesWindows.h"

#include <wx/filedlg.h>

#include "designer/textfiles/ui/FileListDlgWindow.h"
#include "designer/textfiles/ui/TextFileSheetWindow.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

// The toolkit's dialog has no limit on the length of the chosen names.
std::optional<CStringArray> ShowTextFileDialog(const TextFileChoice& choice) {
  long style = wxFD_OPEN | wxFD_MULTIPLE;
  if (choice.must_exist) style |= wxFD_FILE_MUST_EXIST;
  wxFileDialog dialog(pelmaris::ui::DialogParent(), "Open", ToWx(choice.start_folder), "", ToWx(kTextFileFilter), style);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  wxArrayString paths;
  dialog.GetPaths(paths);
  CStringArray chosen;
  for (const wxString& path : paths) chosen.Add(ToCString(path));
  return chosen;
}

void RegisterTextFilesWindows() {
  pelmaris::ui::RegisterDialogWindow<CFileListDlg, CFileListDlgWindow>();
  pelmaris::core::RegisterModalRunner<CTextFileSheet>(std::function<int(CTextFileSheet&)>([](CTextFileSheet& sheet) {
    CTextFileSheetWindow window(pelmaris::ui::DialogParent(), sheet);
    return window.Run();
  }));
}
