/*
 * Loads the editor's colours and options from the profile and resolves colour indices to the
 * loaded colours. Missing entries fall back to the system colours passed in or to fixed values.
 * Load reads everything by way of LoadOptionsAndColours and adds the two view flags, which are
 * also the only settings written back, by WriteView.
 */
#include "dashboard/editor/EditorSettings.h"

#include "platform/core/profile.h"

using pelmaris::core::GetProfileInt;
using pelmaris::core::WriteProfileInt;

namespace {

COLORREF ReadColour(const char16_t* name, COLORREF fallback) {
  // The mask clears the top byte, so a stored 0xFF0080FF is read as 0x0080FF.
  return static_cast<COLORREF>(GetProfileInt(u"Colors", name, static_cast<int>(fallback))) & 0xFFFFFFu;
}

bool ReadFlag(const char16_t* section, const char16_t* name, bool fallback) {
  return GetProfileInt(section, name, fallback ? 1 : 0) != 0;
}

}  // namespace

int SanitizeTabSize(int value) { return value >= 1 && value <= 16 ? value : 4; }

void CEditorSettings::Load(const SSystemColours& system) {
  LoadOptionsAndColours(system);
  show_tabs = ReadFlag(u"View", u"Tabs", false);
  line_numbers_on = ReadFlag(u"View", u"LineNumbers", true);
}

// Leaves show_tabs and line_numbers_on as they are, so a reload through here keeps view changes
// that were not yet written.
void CEditorSettings::LoadOptionsAndColours(const SSystemColours& system) {
  comments = ReadColour(u"Comments", 0x8000);
  strings = ReadColour(u"Strings", 0xFF);
  keywords = ReadColour(u"Keywords", 0xFF0000);
  numbers = ReadColour(u"Numbers", 0x80);
  normal_text = ReadColour(u"NormalText", system.window_text);
  background = ReadColour(u"Background", system.window);
  sel_text = ReadColour(u"SelText", system.highlight_text);
  sel_background = ReadColour(u"SelBackground", system.highlight);
  fields = ReadColour(u"Fields", 0xFF);
  line_numbers = ReadColour(u"LineNumbers", system.grey_text);
  // Comes straight from the system; no profile entry overrides it.
  button_face = system.button_face;
  tab_size = SanitizeTabSize(GetProfileInt(u"Options", u"TabSize", 4));
  insert_spaces = ReadFlag(u"Options", u"InsertSpaces", false);
  no_capitalize_keywords = ReadFlag(u"Options", u"NoCapitalizeKeywords", false);
  dont_copy_syntax_highlighting = ReadFlag(u"Options", u"DontCopySyntaxHighlighting", false);
  dont_check_file_changes = ReadFlag(u"Options", u"DontCheckFileChangesExternally", false);
}

void CEditorSettings::WriteView() const {
  WriteProfileInt(u"View", u"LineNumbers", line_numbers_on ? 1 : 0);
  WriteProfileInt(u"View", u"Tabs", show_tabs ? 1 : 0);
}

// Several indices share one setting, and an index without a case, negative ones included, gives
// the normal text colour.
COLORREF CEditorSettings::ColourOf(int index) const {
  switch (index) {
    case 0:
    case 1:
    case 10: return background;
    case 2:
    case 11: return normal_text;
    case 3: return button_face;
    case 4: return sel_background;
    case 5: return sel_text;
    case 6: return keywords;
    case 7: return comments;
    case 8: return numbers;
    case 9: return fields;
    case 12: return strings;
    case 13: return 0xC08000;
    default: return normal_text;
  }
}
