#pragma once
// The programs' message box: the toolkit's own box shows no icon and, with a short text, is
// narrower than its title, which the window manager then cuts. This one shows the icon of its
// kind, is at least as wide as its title, and breaks a long text into lines that fit the screen.
#include <wx/msgdlg.h>

namespace pelmaris::ui {

class MessageBoxDialog : public wxGenericMessageDialog {
 public:
  MessageBoxDialog(wxWindow* parent, const wxString& text, const wxString& title, long style);

 private:
  void AddMessageDialogCheckBox(wxSizer* sizer) override;
};

}  // namespace pelmaris::ui
