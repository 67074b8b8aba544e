#pragma once
// The programs' message box: the toolkit's own box shows no icon and, with a short text, is
// narrower than its title, which the window manager then cuts. This one shows the icon of its
// kind, is at least as wide as its title, and stays within the screen: a long text is broken
// into lines, and one too long to show whole scrolls in a read-only area.
#include <wx/msgdlg.h>

namespace pelmaris::ui {

class MessageBoxDialog : public wxGenericMessageDialog {
 public:
  MessageBoxDialog(wxWindow* parent, const wxString& text, const wxString& title, long style);

  int ShowModal() override;

 private:
  struct Layout;
  static Layout LayOut(const wxString& text, const wxWindow* parent);
  MessageBoxDialog(wxWindow* parent, const Layout& layout, const wxString& title, long style);

  void AddMessageDialogCheckBox(wxSizer* sizer) override;
  void AddMessageDialogDetails(wxSizer* sizer) override;
  void MakeCancelDefault();
  void KeepWithinScreen();

  wxString scrolled_text_;  // the text when it scrolls; the box's own label is then empty
  wxSize scrolled_size_;
  bool created_ = false;
};

}  // namespace pelmaris::ui
