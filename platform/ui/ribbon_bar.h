#pragma once
// The programs' ribbon: one page shown without a tab row and without a context menu, built
// from a table of panels and buttons. Clicks become menu commands (routed by the frame);
// drop-down menus are built each time they open, then updated through the frame's chain.
// Update-UI sets each button's enabled state, its caption and, where a handler sets a check,
// its pressed look. A button keeps the width it was built with: a longer caption shows
// shortened with "…" and whole in the tooltip, so no button pushes the others aside.
#include <functional>
#include <map>
#include <vector>

#include <wx/artprov.h>
#include <wx/menu.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>

namespace pelmaris::ui {

enum class RibbonButtonKind { Plain, DropDown, Hybrid, Separator };

// An image drawn in code at the requested size, or a theme icon.
struct RibbonImage {
  wxArtID art_id;
  std::function<wxBitmap(int size)> draw;
  wxBitmap Make(int size) const;
};

struct RibbonButtonSpec {
  wxString label;
  int id = 0;
  RibbonImage image;
  RibbonButtonKind kind = RibbonButtonKind::Plain;
  wxString help;  // the tooltip
  // Fills the drop-down menu each time it opens.
  std::function<void(wxMenu& menu)> build_menu;
};

// A plain button; its label loses any mnemonic, as ribbon buttons show none.
RibbonButtonSpec MakeRibbonButton(const wxString& label, int id, RibbonImage image, const wxString& help);

// A vertical line between two groups of buttons of a panel.
RibbonButtonSpec MakeRibbonSeparator();

// The button as a drop-down: a click anywhere opens the menu that build_menu fills; the
// button's own id only decides whether it is enabled.
RibbonButtonSpec MakeDropDown(RibbonButtonSpec spec, std::function<void(wxMenu&)> build_menu);

struct RibbonPanelSpec {
  wxString label;
  std::vector<RibbonButtonSpec> buttons;
};

class CMFCRibbonBar1 : public wxRibbonBar {
 public:
  explicit CMFCRibbonBar1(wxWindow* parent, wxWindowID id = wxID_ANY);

  void Build(const std::vector<RibbonPanelSpec>& panels);
  // The whole caption; the button shows it shortened when it is wider than the button.
  void SetButtonText(int id, const wxString& text);
  // A button keeps the width of its first caption; this widens it once for captions as wide
  // as widest_caption (a caption the program sets later).
  void KeepRoomFor(int id, const wxString& widest_caption);
  wxString GetButtonText(int id) const;
  // The caption as the button shows it.
  wxString GetShownButtonText(int id) const;
  // The tooltip: the whole caption when the button shows it shortened, else the help text.
  wxString GetButtonToolTip(int id) const;
  // The button bar holding the button, or null.
  wxRibbonButtonBar* FindButtonBar(int id) const;
  bool IsButtonEnabled(int id) const;
  // True while the button looks pressed (its command is checked).
  bool IsButtonChecked(int id) const;
  // True for drop-down buttons with a menu (they stay enabled without a command handler).
  bool HasMenu(int id) const;
  // Where a button sits, in the button bar's client coordinates.
  wxRect GetButtonRect(int id) const;

 private:
  void OnClicked(wxRibbonButtonBarEvent& event);
  void OnDropDown(wxRibbonButtonBarEvent& event);

  // The button's widths at the medium and the large size, fixed when built.
  struct CaptionRoom {
    int medium = 0;
    int large = 0;
  };
  CaptionRoom MeasureRoom(wxRibbonButtonBar& bar, const RibbonButtonSpec& spec, const wxString& caption) const;
  wxString FitCaption(wxRibbonButtonBar& bar, const RibbonButtonSpec& spec, const CaptionRoom& room) const;

  std::map<int, RibbonButtonSpec> specs_;
  std::map<int, wxRibbonButtonBar*> bars_;
  std::map<int, CaptionRoom> rooms_;
  std::map<int, wxString> shown_;
};

// "&" doubled, so a name or path shows as it is in a menu.
wxString EscapeMenuText(const wxString& text);

}  // namespace pelmaris::ui
