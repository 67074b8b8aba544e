#include "platform/ui/message_box_dialog.h"

#include <wx/sizer.h>

#include "platform/ui/title_bar_width.h"

namespace pelmaris::ui {

MessageBoxDialog::MessageBoxDialog(wxWindow* parent, const wxString& text, const wxString& title, long style)
    : wxGenericMessageDialog(parent, text, title, style) {}

// Called while the box lays itself out: a spacer as wide as the title bar needs.
void MessageBoxDialog::AddMessageDialogCheckBox(wxSizer* sizer) { sizer->Add(TitleBarWidth(*this, GetTitle()), 0); }

}  // namespace pelmaris::ui
