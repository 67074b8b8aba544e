#include "task/ui/NoticeLine.h"

#include "platform/ui/wx_text.h"

NoticeLine::NoticeLine(wxWindow* parent) : wxStaticText(parent, wxID_ANY, wxString()) {
  SetForegroundColour(wxColour(0xB0, 0x00, 0x00));
  Hide();
}

void NoticeLine::ShowNotice(const CString& text) {
  const wxString label = pelmaris::ui::ToWx(text);
  if (GetLabel() == label && IsShown() == !label.empty()) return;
  SetLabel(label);
  Show(!label.empty());
  GetParent()->Layout();
}
