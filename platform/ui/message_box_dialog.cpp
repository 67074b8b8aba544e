#include "platform/ui/message_box_dialog.h"

#include <wx/sizer.h>

namespace pelmaris::ui {
namespace {

// The window manager's title bar beside the title: its icon, its buttons and their gaps.
constexpr int kTitleBarRoom = 120;

}  // namespace

MessageBoxDialog::MessageBoxDialog(wxWindow* parent, const wxString& text, const wxString& title, long style)
    : wxGenericMessageDialog(parent, text, title, style) {}

// Called while the box lays itself out: a spacer as wide as the title bar needs.
void MessageBoxDialog::AddMessageDialogCheckBox(wxSizer* sizer) {
  const wxFont bold = GetFont().Bold();  // as title bars show it
  int width = 0;
  int height = 0;
  GetTextExtent(GetTitle(), &width, &height, nullptr, nullptr, &bold);
  sizer->Add(width + kTitleBarRoom, 0);
}

}  // namespace pelmaris::ui
