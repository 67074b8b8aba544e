#include "task/ui/WindowedTaskServices.h"

#include <wx/filedlg.h>

#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

namespace {

// "Name (*.x)|*.x|All files (*.*)|*.*||" without the closing bars, as the toolkit takes it.
wxString Wildcard(const CString& filter) {
  wxString text = ToWx(filter);
  while (text.EndsWith("|")) text.RemoveLast();
  return text;
}

std::vector<CString> ChooseWithDialog(const FileChoice& choice) {
  long style = choice.open ? wxFD_OPEN | wxFD_FILE_MUST_EXIST : wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
  if (choice.open && choice.multiple) style |= wxFD_MULTIPLE;
  const CString& initial = choice.initial;
  const bool folder_only = initial.IsEmpty() || initial.Right(1) == u"/";
  const int slash = initial.ReverseFind(u'/');
  const wxString folder = slash >= 0 ? ToWx(initial.Left(slash + 1)) : wxString();
  const wxString name = folder_only ? wxString() : ToWx(initial.Mid(slash + 1));
  wxFileDialog dialog(pelmaris::ui::DialogParent(), wxFileSelectorPromptStr, folder, name, Wildcard(choice.filter), style);
  if (dialog.ShowModal() != wxID_OK) return {};
  std::vector<CString> chosen;
  if (choice.multiple) {
    wxArrayString paths;
    dialog.GetPaths(paths);
    for (const wxString& path : paths) chosen.push_back(ToCString(path));
  } else {
    CString path = ToCString(dialog.GetPath());
    const bool has_extension = path.ReverseFind(u'.') > path.ReverseFind(u'/');
    if (!choice.open && !choice.default_extension.IsEmpty() && !has_extension) path += u"." + choice.default_extension;
    chosen.push_back(path);
  }
  return chosen;
}

}  // namespace

void FillWindowedTaskServices(CTaskServices& services) { services.chooseFiles = ChooseWithDialog; }
