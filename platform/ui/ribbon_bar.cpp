#include "platform/ui/ribbon_bar.h"

#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>

#include "platform/ui/guarded_call.h"

namespace pelmaris::ui {
namespace {

constexpr int kLargeImage = 32;
constexpr int kSmallImage = 16;

wxRibbonButtonKind ToWx(RibbonButtonKind kind) {
  switch (kind) {
    case RibbonButtonKind::DropDown: return wxRIBBON_BUTTON_DROPDOWN;
    case RibbonButtonKind::Hybrid: return wxRIBBON_BUTTON_HYBRID;
    default: return wxRIBBON_BUTTON_NORMAL;
  }
}

// A button bar that remembers each button's enabled state and takes text from update-UI.
class CommandButtonBar : public wxRibbonButtonBar {
 public:
  CommandButtonBar(wxWindow* parent, CMFCRibbonBar1& ribbon) : wxRibbonButtonBar(parent), ribbon_(ribbon) {}

  void EnableButton(int id, bool enable) override {
    const auto found = enabled_.find(id);
    if (found != enabled_.end() && found->second == enable) return;  // no repaint at every idle
    enabled_[id] = enable;
    wxRibbonButtonBar::EnableButton(id, enable);
  }
  bool IsEnabled(int id) const {
    const auto found = enabled_.find(id);
    return found == enabled_.end() || found->second;
  }

  void UpdateWindowUI(long) override {
    for (size_t index = 0; index < GetButtonCount(); ++index) {
      const int id = GetItemId(GetItem(index));
      wxUpdateUIEvent event(id);
      event.SetEventObject(this);
      if (!ProcessWindowEvent(event)) continue;
      if (event.GetSetEnabled()) EnableButton(id, event.GetEnabled());
      if (event.GetSetText()) ribbon_.SetButtonText(id, event.GetText());
    }
  }

 private:
  CMFCRibbonBar1& ribbon_;
  std::map<int, bool> enabled_;
};

}  // namespace

wxBitmap RibbonImage::Make(int size) const {
  if (draw) return draw(size);
  wxBitmap bitmap = wxArtProvider::GetBitmap(art_id.empty() ? wxART_EXECUTABLE_FILE : art_id, wxART_TOOLBAR, wxSize(size, size));
  if (!bitmap.IsOk()) bitmap = wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_TOOLBAR, wxSize(size, size));
  return bitmap;
}

wxString EscapeMenuText(const wxString& text) {
  wxString escaped = text;
  escaped.Replace("&", "&&");
  return escaped;
}

// No page labels and no "always show tabs": with a single page wx shows no tab row.
CMFCRibbonBar1::CMFCRibbonBar1(wxWindow* parent, wxWindowID id)
    : wxRibbonBar(parent, id, wxDefaultPosition, wxDefaultSize, wxRIBBON_BAR_FLOW_HORIZONTAL) {
  Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});  // right-clicking the ribbon shows nothing
}

void CMFCRibbonBar1::Build(const std::vector<RibbonPanelSpec>& panels) {
  auto* page = new wxRibbonPage(this, wxID_ANY);
  for (const RibbonPanelSpec& panel_spec : panels) {
    auto* panel = new wxRibbonPanel(page, wxID_ANY, panel_spec.label, wxNullBitmap, wxDefaultPosition, wxDefaultSize,
                                    wxRIBBON_PANEL_NO_AUTO_MINIMISE);
    auto* bar = new CommandButtonBar(panel, *this);
    bar->SetExtraStyle(bar->GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    bar->Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
    for (const RibbonButtonSpec& spec : panel_spec.buttons) {
      bar->AddButton(spec.id, spec.label, spec.image.Make(kLargeImage), spec.image.Make(kSmallImage), wxNullBitmap,
                     wxNullBitmap, ToWx(spec.kind), spec.help);
      specs_[spec.id] = spec;
      bars_[spec.id] = bar;
    }
    bar->Bind(wxEVT_RIBBONBUTTONBAR_CLICKED, &CMFCRibbonBar1::OnClicked, this);
    bar->Bind(wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED, &CMFCRibbonBar1::OnDropDown, this);
  }
  Realize();
}

wxRibbonButtonBar* CMFCRibbonBar1::FindButtonBar(int id) const {
  const auto found = bars_.find(id);
  return found == bars_.end() ? nullptr : found->second;
}

void CMFCRibbonBar1::SetButtonText(int id, const wxString& text) {
  wxRibbonButtonBar* bar = FindButtonBar(id);
  if (!bar || specs_[id].label == text) return;
  specs_[id].label = text;
  bar->SetButtonText(id, text);
  Realize();
}

wxString CMFCRibbonBar1::GetButtonText(int id) const {
  const auto found = specs_.find(id);
  return found == specs_.end() ? wxString() : found->second.label;
}

bool CMFCRibbonBar1::IsButtonEnabled(int id) const {
  auto* bar = static_cast<CommandButtonBar*>(FindButtonBar(id));
  return bar && bar->IsEnabled(id);
}

bool CMFCRibbonBar1::HasMenu(int id) const {
  const auto found = specs_.find(id);
  return found != specs_.end() && found->second.build_menu && found->second.kind == RibbonButtonKind::DropDown;
}

wxRect CMFCRibbonBar1::GetButtonRect(int id) const {
  wxRibbonButtonBar* bar = FindButtonBar(id);
  wxRibbonButtonBarButtonBase* button = bar ? bar->GetItemById(id) : nullptr;
  return button ? bar->GetItemRect(id) : wxRect();
}

void CMFCRibbonBar1::OnClicked(wxRibbonButtonBarEvent& event) {
  wxCommandEvent command(wxEVT_MENU, event.GetId());
  command.SetEventObject(event.GetEventObject());
  auto* bar = static_cast<wxWindow*>(event.GetEventObject());
  bar->ProcessWindowEvent(command);
}

void CMFCRibbonBar1::OnDropDown(wxRibbonButtonBarEvent& event) {
  const auto found = specs_.find(event.GetId());
  if (found == specs_.end() || !found->second.build_menu) return;
  wxMenu menu;
  if (!RunGuarded([&] { found->second.build_menu(menu); })) return;
  if (menu.GetMenuItemCount() == 0) return;
  event.PopupMenu(&menu);
}

RibbonButtonSpec MakeRibbonButton(const wxString& label, int id, RibbonImage image, const wxString& help) {
  RibbonButtonSpec spec;
  spec.label = wxStripMenuCodes(label);
  spec.id = id;
  spec.image = std::move(image);
  spec.help = help;
  return spec;
}

RibbonButtonSpec MakeDropDown(RibbonButtonSpec spec, std::function<void(wxMenu&)> build_menu) {
  spec.kind = RibbonButtonKind::DropDown;
  spec.build_menu = std::move(build_menu);
  return spec;
}

}  // namespace pelmaris::ui
