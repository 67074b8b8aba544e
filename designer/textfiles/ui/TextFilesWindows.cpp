#include "designer/textfiles/ui/TextFilesWindows.h"

#include <gtk/gtk.h>
#include <wx/filedlg.h>

#include <string>
#include <vector>

#include "designer/textfiles/ui/FileListDlgWindow.h"
#include "designer/textfiles/ui/TextFileSheetWindow.h"
#include "platform/core/ui_services.h"
#include "platform/core/whole_path.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToWx;

namespace {

// The chosen files' names as the file system holds them.
std::vector<std::string> ChosenBytes(wxFileDialog& dialog) {
  GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog.GetHandle()));
  std::vector<std::string> chosen;
  for (GSList* name = names; name; name = name->next) {
    chosen.emplace_back(static_cast<const char*>(name->data));
    g_free(name->data);
  }
  g_slist_free(names);
  return chosen;
}

}  // namespace

// The toolkit's dialog has no limit on the length of the chosen names. A name that is not UTF-8
// has no text (the toolkit would hand back an empty path, or another file's): such a file is
// named with its bytes escaped and left out, the others go on.
std::optional<CStringArray> ShowTextFileDialog(const TextFileChoice& choice) {
  long style = wxFD_OPEN | wxFD_MULTIPLE;
  if (choice.must_exist) style |= wxFD_FILE_MUST_EXIST;
  wxFileDialog dialog(pelmaris::ui::DialogParent(), "Open", ToWx(choice.start_folder), "", ToWx(kTextFileFilter), style);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  CStringArray chosen;
  for (const std::string& bytes : ChosenBytes(dialog)) {
    if (const CString problem = pelmaris::core::NonUtf8PathMessage(bytes); !problem.IsEmpty()) {
      AfxMessageBox(problem, MB_OK | MB_ICONERROR);
      continue;
    }
    chosen.Add(CString(bytes));
  }
  return chosen;
}

void RegisterTextFilesWindows() {
  pelmaris::ui::RegisterDialogWindow<CFileListDlg, CFileListDlgWindow>();
  pelmaris::core::RegisterModalRunner<CTextFileSheet>(std::function<int(CTextFileSheet&)>([](CTextFileSheet& sheet) {
    CTextFileSheetWindow window(pelmaris::ui::DialogParent(), sheet);
    return window.Run();
  }));
}
