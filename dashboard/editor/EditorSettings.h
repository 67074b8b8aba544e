#pragma once
// The editor's settings in the program's registry profile ("Colors", "View", "Options"), and
// the colour table that colour indices resolve through. Colours are COLORREF (0x00BBGGRR).
#include <cstdint>

using COLORREF = std::uint32_t;

// The system colours the defaults come from; the window fills them from the toolkit.
struct SSystemColours {
  COLORREF window_text = 0x000000;
  COLORREF window = 0xFFFFFF;
  COLORREF highlight_text = 0xFFFFFF;
  COLORREF highlight = 0xFF9933;
  COLORREF grey_text = 0x808080;
  COLORREF button_face = 0xD4D0C8;
};

struct CEditorSettings {
  // Colors
  COLORREF comments = 0x8000, strings = 0xFF, keywords = 0xFF0000, numbers = 0x80;
  COLORREF normal_text = 0, background = 0xFFFFFF, sel_text = 0xFFFFFF, sel_background = 0xFF9933;
  COLORREF fields = 0xFF, line_numbers = 0x808080, button_face = 0xD4D0C8;
  // View
  bool show_tabs = false;
  bool line_numbers_on = true;
  // Options
  int tab_size = 4;
  bool insert_spaces = false;
  bool no_capitalize_keywords = false;
  bool dont_copy_syntax_highlighting = false;
  bool dont_check_file_changes = false;

  // All three sections; ReloadSettings reads only "Options" and "Colors".
  void Load(const SSystemColours& system);
  void LoadOptionsAndColours(const SSystemColours& system);
  void WriteView() const;

  COLORREF ColourOf(int index) const;
};

// "TabSize" outside 1 to 16 counts as 4 (below 1 it would divide by zero).
int SanitizeTabSize(int value);
