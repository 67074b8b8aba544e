#include "platform/ui/ribbon_bar.h"

#include <algorithm>
#include <set>

#include <wx/dcclient.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>

#include "platform/core/text_escape.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/wx_text.h"

namespace pelmaris::ui {
namespace {

constexpr int kLargeImage = 32;
constexpr int kSmallImage = 16;
constexpr int kSeparatorWidth = 7;
// The caption of a separator: no caption a program gives a button; the art draws a line for it.
const wxString kSeparatorLabel(wxUniChar(0xE000));
const wxString kEllipsis(wxUniChar(0x2026));

wxRibbonButtonKind ToWx(RibbonButtonKind kind) {
  switch (kind) {
    case RibbonButtonKind::DropDown: return wxRIBBON_BUTTON_DROPDOWN;
    case RibbonButtonKind::Hybrid: return wxRIBBON_BUTTON_HYBRID;
    default: return wxRIBBON_BUTTON_NORMAL;
  }
}

// wx draws the pressed look only for its own toggle buttons, which toggle themselves on a
// click; here any button whose command is checked looks pressed, and the check follows the
// command alone. Separators are drawn as a line.
class RibbonArt : public wxRibbonAUIArtProvider {
 public:
  wxRibbonArtProvider* Clone() const override {
    auto* copy = new RibbonArt;
    CloneTo(copy);
    return copy;
  }

  void DrawButtonBarButton(wxDC& dc, wxWindow* window, const wxRect& rect, wxRibbonButtonKind kind, long state,
                           const wxString& label, const wxBitmap& large, const wxBitmap& small) override {
    if (label == kSeparatorLabel) {
      dc.SetPen(wxPen(GetColour(wxRIBBON_ART_PANEL_BORDER_COLOUR)));
      const int x = rect.x + rect.width / 2;
      dc.DrawLine(x, rect.y + 3, x, rect.GetBottom() - 2);
      return;
    }
    if ((state & wxRIBBON_BUTTONBAR_BUTTON_TOGGLED) && kind != wxRIBBON_BUTTON_TOGGLE) {
      state |= kind == wxRIBBON_BUTTON_HYBRID ? wxRIBBON_BUTTONBAR_BUTTON_NORMAL_ACTIVE
                                              : wxRIBBON_BUTTONBAR_BUTTON_ACTIVE_MASK;
    }
    wxRibbonAUIArtProvider::DrawButtonBarButton(dc, window, rect, kind, state, WithArrowRoom(kind, label), large, small);
  }

  // A separator is as high as a large button and a few pixels wide; it has no smaller size.
  // Other buttons take text_min_width as the least width of the whole button (the toolkit
  // would take it for the text's, which a caption broken over two lines ignores).
  bool GetButtonBarButtonSize(wxDC& dc, wxWindow* window, wxRibbonButtonKind kind, wxRibbonButtonBarButtonState size,
                              const wxString& label, wxCoord text_min_width, wxSize large, wxSize small,
                              wxSize* button_size, wxRect* normal_region, wxRect* dropdown_region) override {
    const bool separator = label == kSeparatorLabel;
    if (separator && (size & wxRIBBON_BUTTONBAR_BUTTON_SIZE_MASK) != wxRIBBON_BUTTONBAR_BUTTON_LARGE) return false;
    // A separator is measured with a caption of one letter, so that it is as high as a button.
    const wxString measured = separator ? wxString("X") : WithArrowRoom(kind, label);
    if (!wxRibbonAUIArtProvider::GetButtonBarButtonSize(dc, window, kind, size, measured, 0, large, small, button_size,
                                                        normal_region, dropdown_region)) {
      return false;
    }
    const int width = separator ? kSeparatorWidth : std::max(button_size->x, static_cast<int>(text_min_width));
    for (wxRect* region : {normal_region, dropdown_region}) Widen(*region, button_size->x, width);
    button_size->SetWidth(width);
    return true;
  }

 private:
  // The toolkit draws a drop-down arrow right after the caption's last letter: a no-break space,
  // measured and drawn alike, keeps it off the text.
  static wxString WithArrowRoom(wxRibbonButtonKind kind, const wxString& label) {
    return kind == wxRIBBON_BUTTON_NORMAL || kind == wxRIBBON_BUTTON_TOGGLE ? label : label + wxString(wxUniChar(0x00A0));
  }

  // A region spanning the button follows its new width; one at its right edge moves along.
  static void Widen(wxRect& region, int old_width, int new_width) {
    if (region.IsEmpty() || old_width == new_width) return;
    if (region.x > 0 && region.GetRight() + 1 == old_width) {
      region.x += new_width - old_width;
    } else {
      region.width += new_width - old_width;
    }
  }
};

// A button bar that remembers each button's enabled and checked state, takes them and the
// caption from update-UI, and shows a shortened caption whole as the tooltip.
class CommandButtonBar : public wxRibbonButtonBar {
 public:
  CommandButtonBar(wxWindow* parent, CMFCRibbonBar1& ribbon) : wxRibbonButtonBar(parent), ribbon_(ribbon) {
    Bind(wxEVT_MOTION, &CommandButtonBar::OnMotion, this);
  }

  void AddSeparator() {
    const int id = NewControlId();
    const wxBitmap blank_large(kLargeImage, kLargeImage, 32);
    const wxBitmap blank_small(kSmallImage, kSmallImage, 32);
    AddButton(id, kSeparatorLabel, blank_large, blank_small, wxNullBitmap, wxNullBitmap, wxRIBBON_BUTTON_NORMAL, wxString());
    EnableButton(id, false);  // never hovered, never clicked
    SetButtonMinSizeClass(id, wxRIBBON_BUTTONBAR_BUTTON_LARGE);
    separators_.insert(id);
  }

  // The width of the whole button with this caption at a size.
  int ButtonWidth(wxRibbonButtonKind kind, const wxString& caption, wxRibbonButtonBarButtonState size) const {
    wxClientDC dc(const_cast<CommandButtonBar*>(this));
    wxSize button_size;
    wxRect normal_region;
    wxRect dropdown_region;
    GetArtProvider()->GetButtonBarButtonSize(dc, const_cast<CommandButtonBar*>(this), kind, size, caption, 0,
                                             m_bitmap_size_large, m_bitmap_size_small, &button_size, &normal_region,
                                             &dropdown_region);
    return button_size.x;
  }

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

  void SetChecked(int id, bool checked) {
    if (IsChecked(id) == checked) return;
    checked_[id] = checked;
    ToggleButton(id, checked);
  }
  bool IsChecked(int id) const {
    const auto found = checked_.find(id);
    return found != checked_.end() && found->second;
  }

  void UpdateWindowUI(long) override {
    for (size_t index = 0; index < GetButtonCount(); ++index) {
      const int id = GetItemId(GetItem(index));
      if (separators_.count(id)) continue;
      wxUpdateUIEvent event(id);
      event.SetEventObject(this);
      if (!ProcessWindowEvent(event)) continue;
      if (event.GetSetEnabled()) EnableButton(id, event.GetEnabled());
      if (event.GetSetChecked()) SetChecked(id, event.GetChecked());
      if (event.GetSetText()) ribbon_.SetButtonText(id, event.GetText());
    }
  }

 private:
  // The toolkit's hover handling sets each button's own help text as the tooltip; a
  // shortened caption replaces it.
  void OnMotion(wxMouseEvent& event) {
    wxRibbonButtonBar::OnMouseMove(event);
    wxRibbonButtonBarButtonBase* hovered = GetHoveredItem();
    if (!hovered) return;
    const wxString tip = ribbon_.GetButtonToolTip(GetItemId(hovered));
    if (GetToolTipText() != tip) SetToolTip(tip);
  }

  CMFCRibbonBar1& ribbon_;
  std::map<int, bool> enabled_;
  std::map<int, bool> checked_;
  std::set<int> separators_;
};

}  // namespace

wxBitmap RibbonImage::Make(int size) const {
  if (draw) return draw(size);
  wxBitmap bitmap = wxArtProvider::GetBitmap(art_id.empty() ? wxART_EXECUTABLE_FILE : art_id, wxART_TOOLBAR, wxSize(size, size));
  if (!bitmap.IsOk()) bitmap = wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_TOOLBAR, wxSize(size, size));
  return bitmap;
}

wxString EscapeMenuText(const wxString& text) { return ToWx(pelmaris::core::MenuText(ToCString(text))); }

// No page labels and no "always show tabs": with a single page wx shows no tab row.
CMFCRibbonBar1::CMFCRibbonBar1(wxWindow* parent, wxWindowID id)
    : wxRibbonBar(parent, id, wxDefaultPosition, wxDefaultSize, wxRIBBON_BAR_FLOW_HORIZONTAL) {
  SetArtProvider(new RibbonArt);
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
      if (spec.kind == RibbonButtonKind::Separator) {
        bar->AddSeparator();
        continue;
      }
      bar->AddButton(spec.id, spec.label, spec.image.Make(kLargeImage), spec.image.Make(kSmallImage), wxNullBitmap,
                     wxNullBitmap, ToWx(spec.kind), spec.help);
      specs_[spec.id] = spec;
      bars_[spec.id] = bar;
      shown_[spec.id] = spec.label;
      const CaptionRoom room = MeasureRoom(*bar, spec, spec.label);
      rooms_[spec.id] = room;
      bar->SetButtonTextMinWidth(spec.id, room.medium, room.large);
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

CMFCRibbonBar1::CaptionRoom CMFCRibbonBar1::MeasureRoom(wxRibbonButtonBar& bar, const RibbonButtonSpec& spec,
                                                        const wxString& caption) const {
  const auto& command_bar = static_cast<const CommandButtonBar&>(bar);
  return {command_bar.ButtonWidth(ToWx(spec.kind), caption, wxRIBBON_BUTTONBAR_BUTTON_MEDIUM),
          command_bar.ButtonWidth(ToWx(spec.kind), caption, wxRIBBON_BUTTONBAR_BUTTON_LARGE)};
}

void CMFCRibbonBar1::KeepRoomFor(int id, const wxString& widest_caption) {
  wxRibbonButtonBar* bar = FindButtonBar(id);
  if (!bar) return;
  const CaptionRoom wanted = MeasureRoom(*bar, specs_[id], widest_caption);
  CaptionRoom& room = rooms_[id];
  room.medium = std::max(room.medium, wanted.medium);
  room.large = std::max(room.large, wanted.large);
  bar->SetButtonTextMinWidth(id, room.medium, room.large);
  shown_[id] = FitCaption(*bar, specs_[id], room);
  bar->SetButtonText(id, shown_[id]);
  Realize();
}

// The caption, or its longest start that fits the room with "…" after it.
wxString CMFCRibbonBar1::FitCaption(wxRibbonButtonBar& bar, const RibbonButtonSpec& spec, const CaptionRoom& room) const {
  const auto fits = [&](const wxString& text) {
    const CaptionRoom needed = MeasureRoom(bar, spec, text);
    return needed.medium <= room.medium && needed.large <= room.large;
  };
  if (fits(spec.label)) return spec.label;
  for (size_t keep = spec.label.length(); keep-- > 1;) {
    wxString shortened = spec.label.Left(keep);
    shortened.Trim();
    shortened += kEllipsis;
    if (fits(shortened)) return shortened;
  }
  return kEllipsis;
}

void CMFCRibbonBar1::SetButtonText(int id, const wxString& text) {
  wxRibbonButtonBar* bar = FindButtonBar(id);
  if (!bar || specs_[id].label == text) return;
  specs_[id].label = text;
  const wxString shown = FitCaption(*bar, specs_[id], rooms_[id]);
  if (shown_[id] == shown) return;
  shown_[id] = shown;
  bar->SetButtonText(id, shown);
  Realize();
}

wxString CMFCRibbonBar1::GetButtonText(int id) const {
  const auto found = specs_.find(id);
  return found == specs_.end() ? wxString() : found->second.label;
}

wxString CMFCRibbonBar1::GetShownButtonText(int id) const {
  const auto found = shown_.find(id);
  return found == shown_.end() ? wxString() : found->second;
}

wxString CMFCRibbonBar1::GetButtonToolTip(int id) const {
  const auto found = specs_.find(id);
  if (found == specs_.end()) return {};
  return GetShownButtonText(id) == found->second.label ? found->second.help : found->second.label;
}

bool CMFCRibbonBar1::IsButtonEnabled(int id) const {
  auto* bar = static_cast<CommandButtonBar*>(FindButtonBar(id));
  return bar && bar->IsEnabled(id);
}

bool CMFCRibbonBar1::IsButtonChecked(int id) const {
  auto* bar = static_cast<CommandButtonBar*>(FindButtonBar(id));
  return bar && bar->IsChecked(id);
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
  bar->UnsetToolTip();  // a tip shown now would stay above the dialog the command opens
  bar->ProcessWindowEvent(command);
  // A dialog that the command showed took the pointer's leaving: the button and its panel
  // would stay lit.
  if (!bar->GetScreenRect().Contains(wxGetMousePosition())) {
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    leave.SetEventObject(bar);
    leave.SetPosition(bar->ScreenToClient(wxGetMousePosition()));
    bar->ProcessWindowEvent(leave);
  }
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

RibbonButtonSpec MakeRibbonSeparator() {
  RibbonButtonSpec spec;
  spec.kind = RibbonButtonKind::Separator;
  return spec;
}

RibbonButtonSpec MakeDropDown(RibbonButtonSpec spec, std::function<void(wxMenu&)> build_menu) {
  spec.kind = RibbonButtonKind::DropDown;
  spec.build_menu = std::move(build_menu);
  return spec;
}

}  // namespace pelmaris::ui
