/*
 * Connects the text editor core to a wxWidgets window: input events go in as core calls, and the
 * core calls back through its host to repaint, scroll, place the caret and use the clipboard. The
 * core holds text, selection, scroll position and settings; the window holds the font, the timer
 * and the mouse capture. CreateInDialog must succeed before the editor is used, since it measures
 * the font, attaches the host and binds the events. Keys are matched against the accelerator table
 * first, and what remains arrives as characters. Painting reads the core's state afresh for each
 * row.
 */
#include "dashboard/editor/ui/MyEditor.h"

#include <cstring>

#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/fontdlg.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "dashboard/editor/ui/EditDropTargetImpl.h"
#include "platform/ui/clipboard_guard.h"
#include "platform/ui/color_ref.h"
#include "platform/ui/design_message.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::FromColorRef;
using pelmaris::ui::ToColorRef;
using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

namespace {

SSystemColours SystemColours() {
  SSystemColours colours;
  colours.window_text = ToColorRef(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
  colours.window = ToColorRef(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
  colours.highlight_text = ToColorRef(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
  colours.highlight = ToColorRef(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
  colours.grey_text = ToColorRef(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  colours.button_face = ToColorRef(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  return colours;
}

// The "HTML Format" bytes as they are. wxHTMLDataObject writes its terminating NUL one byte past
// the size it reports, corrupting the clipboard transfer's buffer.
class CHtmlBytesDataObject : public wxDataObjectSimple {
 public:
  explicit CHtmlBytesDataObject(std::string bytes) : wxDataObjectSimple(wxDF_HTML), m_bytes(std::move(bytes)) {}
  // The caller allocates a buffer of this size and GetDataHere fills it, so the two must agree on
  // the length.
  size_t GetDataSize() const override { return m_bytes.size(); }
  bool GetDataHere(void* buffer) const override {
    std::memcpy(buffer, m_bytes.data(), m_bytes.size());
    return true;
  }
  bool SetData(size_t length, const void* buffer) override {
    m_bytes.assign(static_cast<const char*>(buffer), length);
    return true;
  }

 private:
  std::string m_bytes;
};

// The clipboard must be open.
bool ClipboardHoldsText() { return wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT); }

}  // namespace

// Rows are matched on the exact set of modifiers, so Ctrl+Shift+Left needs its own row beside
// Ctrl+Left. Letters are in upper case because that is what key-down events report. Several key
// combinations may share a command.
const std::vector<SEditorAccelerator>& EditorAccelerators() {
  constexpr int C = wxMOD_CONTROL, S = wxMOD_SHIFT, A = wxMOD_ALT;
  static const std::vector<SEditorAccelerator> table = {
      {A, WXK_RIGHT, ID_EDIT_WORD_END_AFTER_POINT}, {0, WXK_LEFT, ID_EDIT_CHAR_LEFT},
      {0, WXK_RIGHT, ID_EDIT_CHAR_RIGHT},            {C, 'C', ID_EDIT_COPY},
      {C, WXK_INSERT, ID_EDIT_COPY},                 {S, WXK_DELETE, ID_EDIT_CUT},
      {C, 'X', ID_EDIT_CUT},                         {0, WXK_DELETE, ID_EDIT_DELETE_CHAR},
      {0, WXK_BACK, ID_EDIT_BACKSPACE},              {C, WXK_BACK, ID_EDIT_DELETE_WORD_BACK},
      {C, WXK_DELETE, ID_EDIT_DELETE_WORD},          {S, WXK_LEFT, ID_EDIT_EXT_CHAR_LEFT},
      {S, WXK_RIGHT, ID_EDIT_EXT_CHAR_RIGHT},        {S, WXK_HOME, ID_EDIT_EXT_HOME},
      {S, WXK_DOWN, ID_EDIT_EXT_LINE_DOWN},          {S, WXK_END, ID_EDIT_EXT_LINE_END},
      {S, WXK_UP, ID_EDIT_EXT_LINE_UP},              {S, WXK_PAGEDOWN, ID_EDIT_EXT_PAGE_DOWN},
      {S, WXK_PAGEUP, ID_EDIT_EXT_PAGE_UP},          {C | S, WXK_HOME, ID_EDIT_EXT_TEXT_BEGIN},
      {C | S, WXK_END, ID_EDIT_EXT_TEXT_END},        {C | S, WXK_LEFT, ID_EDIT_EXT_WORD_LEFT},
      {C | S, WXK_RIGHT, ID_EDIT_EXT_WORD_RIGHT},    {0, WXK_HOME, ID_EDIT_HOME},
      {0, WXK_DOWN, ID_EDIT_LINE_DOWN},              {0, WXK_END, ID_EDIT_LINE_END},
      {0, WXK_UP, ID_EDIT_LINE_UP},                  {0, WXK_PAGEDOWN, ID_EDIT_PAGE_DOWN},
      {0, WXK_PAGEUP, ID_EDIT_PAGE_UP},              {C, 'V', ID_EDIT_PASTE},
      {S, WXK_INSERT, ID_EDIT_PASTE},                {C, 'Y', ID_EDIT_REDO},
      {C, WXK_DOWN, ID_EDIT_SCROLL_DOWN},            {C, WXK_UP, ID_EDIT_SCROLL_UP},
      {C, 'A', ID_EDIT_SELECT_ALL},                  {0, WXK_INSERT, ID_EDIT_SWITCH_OVRMODE},
      {0, WXK_TAB, ID_EDIT_TAB},                     {C, WXK_HOME, ID_EDIT_TEXT_BEGIN},
      {C, WXK_END, ID_EDIT_TEXT_END},                {A, WXK_BACK, ID_EDIT_UNDO},
      {C, 'Z', ID_EDIT_UNDO},                        {S, WXK_TAB, ID_EDIT_UNTAB},
      {C, WXK_LEFT, ID_EDIT_WORD_LEFT},              {C, WXK_RIGHT, ID_EDIT_WORD_RIGHT},
  };
  return table;
}

CMyEditor::CMyEditor() : m_selectionTimer(this) {}

// Detaches the host first, so the core cannot call back into a window that is being destroyed.
CMyEditor::~CMyEditor() { m_core.SetHost(nullptr); }

// Returns false when the window cannot be created, and callers then see no handle. The order
// matters: the font is measured before the host is attached, and the caret takes its height from
// the metrics.
bool CMyEditor::CreateInDialog(wxWindow* dialog, const wxRect& rect) {
  if (!Create(dialog, kEditorId, rect.GetPosition(), rect.GetSize(),
              wxWANTS_CHARS | wxVSCROLL | wxHSCROLL | wxBORDER_SIMPLE | wxFULL_REPAINT_ON_RESIZE))
    return false;
  // The system no longer erases the background, so OnPaint and PaintRow must cover the whole
  // client area themselves.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_core.SetSystemColours(SystemColours());
  m_core.Settings().Load(SystemColours());
  m_font = wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE).FaceName("Courier New"));
  MeasureFont();
  m_core.SetHost(this);
  m_core.Initialise();
  // The window owns the caret and deletes the old one when another is set.
  SetCaret(new wxCaret(this, 1, m_core.Metrics().line_height));
  const wxSize client = GetClientSize();
  m_core.SetClientSize(client.x, client.y);
  m_pDropTarget = new CEditDropTargetImpl(this);
  // The window owns the drop target from here on; m_pDropTarget is only a borrowed pointer.
  SetDropTarget(m_pDropTarget);
  Bind(wxEVT_PAINT, &CMyEditor::OnPaint, this);
  Bind(wxEVT_SIZE, &CMyEditor::OnSize, this);
  Bind(wxEVT_KEY_DOWN, &CMyEditor::OnKeyDown, this);
  Bind(wxEVT_CHAR, &CMyEditor::OnChar, this);
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOTION, wxEVT_RIGHT_DOWN, wxEVT_MOUSEWHEEL})
    Bind(type, &CMyEditor::OnMouse, this);
  // Losing the capture means that no button release may follow, so the timer and the selection are
  // ended here instead.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    m_selectionTimer.Stop();
    m_core.EndMouseSelection();
  });
  Bind(wxEVT_TIMER, &CMyEditor::OnTimer, this);
  Bind(wxEVT_CONTEXT_MENU, &CMyEditor::OnContextMenu, this);
  Bind(wxEVT_MENU, &CMyEditor::OnMenu, this);
  Bind(wxEVT_UPDATE_UI, &CMyEditor::OnUpdateUi, this);
  for (auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
                    wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK,
                    wxEVT_SCROLLWIN_THUMBRELEASE})
    Bind(type, &CMyEditor::OnScroll, this);
  // Focus events are skipped so that wxWidgets can do its own focus handling, the caret included.
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    m_core.SetFocused(true);
    event.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    m_core.SetFocused(false);
    event.Skip();
  });
  Bind(pelmaris::ui::EVT_DESIGN_MESSAGE, &CMyEditor::OnDesignMessage, this);
  // Starts as unfocused, which leaves the selection undrawn until a focus event arrives.
  m_core.SetFocused(false);
  return true;
}

void CMyEditor::SetInitialText(const CString& text) {
  // The line ends are converted on the way in, and the insertion is made at the very start of the
  // text.
  m_core.InsertWithUndo(0, 0, LinesFromOutside(text.Str()).Str(), kActionText);
  m_core.MoveAllTo({0, 0});
}

void CMyEditor::MeasureFont() {
  wxClientDC dc(this);
  dc.SetFont(m_font);
  const wxSize x_size = dc.GetTextExtent("X");
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  const wxSize gui_size = dc.GetTextExtent("X");
  SEditorMetrics metrics;
  metrics.char_width = std::max(1, x_size.x);
  // The tallest of the editor font, the system GUI font and 16 pixels wins: heights of 15 and 14
  // still give a line of 16.
  metrics.line_height = std::max({x_size.y, gui_size.y, 16});
  // A surrogate pair counts as one column: the high half has the full width and the low half none.
  // The column width is captured by value while the font is read at each call, so MeasureFont must
  // run again after a font change.
  metrics.measure = [this, width = metrics.char_width](char16_t c) {
    if (IsLowSurrogate(c)) return 0;
    if (IsHighSurrogate(c)) return width;
    wxClientDC measure_dc(this);
    measure_dc.SetFont(m_font);
    return measure_dc.GetTextExtent(wxString(static_cast<wchar_t>(c))).x;
  };
  m_core.SetMetrics(std::move(metrics));
  const wxString face = m_font.GetFaceName();
  // The font may report no face name, in which case the one asked for at creation is given.
  m_core.SetFontDescription(face.empty() ? CString(u"Courier New") : ToCString(face), m_font.GetPointSize());
}

void CMyEditor::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetFont(m_font);
  const wxSize size = GetClientSize();
  const int line_height = m_core.Metrics().line_height;
  std::vector<SColourBlock> blocks;
  // Goes on until a row would start below the window, so a partly visible last row is painted too:
  // with height 100 and line height 16, row 6 starts at 96 and is drawn. Rows past the end of the
  // text pass -1 and get only background and margin.
  for (int row = 0; row * line_height < size.y; ++row) {
    const int line = m_core.TopLine() + row;
    PaintRow(dc, line < m_core.LineCount() ? line : -1, row * line_height, size.x, blocks);
  }
  if (const auto drop = m_core.DropCaretPoint()) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(128, 128, 128)));
    dc.DrawRectangle(drop->first, drop->second, 2, line_height);
  }
}

// One row: background, coloured text with the selection, then the margin.
void CMyEditor::PaintRow(wxDC& dc, int line, int y, int width, std::vector<SColourBlock>& blocks) {
  const int line_height = m_core.Metrics().line_height;
  const int char_width = m_core.Metrics().char_width;
  dc.SetPen(*wxTRANSPARENT_PEN);
  // Colour indices as used in this method: 0 fills the row, 1 the margin, 3 its left edge, 4 lies
  // behind selected text, 5 is the selected text and 2 the text when the line has no colour
  // blocks.
  dc.SetBrush(wxBrush(FromColorRef(m_core.ColourOf(0))));
  dc.DrawRectangle(kMarginWidth, y, width - kMarginWidth, line_height);
  // Keeps a character that is half scrolled out on the left from being drawn into the margin.
  dc.SetClippingRegion(kMarginWidth, y, width - kMarginWidth, line_height);
  const bool focused = m_core.IsFocused();
  if (line >= 0 && m_core.LineLength(line) == 0) {
    // An empty line has no characters to highlight, so a selection across it shows as a block one
    // character wide, and only when the view is not scrolled sideways.
    if (focused && m_core.LeftColumn() == 0 && m_core.HasSelection() && m_core.IsInSelection({0, line})) {
      dc.SetBrush(wxBrush(FromColorRef(m_core.ColourOf(4))));
      dc.DrawRectangle(kMarginWidth, y, char_width, line_height);
    }
  } else if (line >= 0) {
    m_core.ColourLineForPaint(line, blocks);
    const std::u16string_view text = m_core.LineText(line);
    const int length = static_cast<int>(text.size());
    // The window x of the line's first character. With 10 columns scrolled off and a width of 8,
    // the text starts 80 pixels left of the margin's edge.
    const int origin = kMarginWidth - m_core.LeftColumn() * char_width;
    const SEditPos sel_start = m_core.OrderedSelStart(), sel_end = m_core.OrderedSelEnd();
    // A start of length + 1 lies beyond every index, so nothing counts as selected without focus,
    // without a selection or on a line outside it. A line between the first and last selected ones
    // runs from 0 to its length.
    const int sel_from = !focused || !m_core.HasSelection() || line < sel_start.line || line > sel_end.line
                             ? length + 1
                             : (line == sel_start.line ? sel_start.ch : 0);
    const int sel_to = line == sel_end.line ? sel_end.ch : length;
    const int tab_width = std::max(1, m_core.Settings().tab_size * char_width);
    const wxColour selected_text = FromColorRef(m_core.ColourOf(5));
    std::vector<wxColour> block_colours;
    for (const SColourBlock& entry : blocks) block_colours.push_back(FromColorRef(m_core.ColourOf(entry.colour)));
    // Guarantees at least one colour, because the index below is limited to size - 1.
    if (block_colours.empty()) block_colours.push_back(FromColorRef(m_core.ColourOf(2)));
    // Characters left of the view only advance x: a long line scrolled far right costs no drawing.
    int x = 0, idx = 0;
    for (; idx < length; ++idx) {
      // A tab runs to the next multiple of the tab width, measured from the start of the line:
      // with a tab width of 32 and x at 40 the next stop is (40 / 32 + 1) * 32 = 64.
      const int next = text[idx] == u'\t' ? (x / tab_width + 1) * tab_width : x + m_core.CharWidthOf(text[idx]);
      // Stops at the first character whose right edge reaches the margin, so one that is cut in
      // half is still drawn.
      if (origin + next >= kMarginWidth) break;
      x = next;
    }
    // The block index only moves forward, which relies on the blocks being ordered by start.
    std::size_t block = 0;
    wxString run;
    int run_x = 0;
    const wxColour* run_colour = nullptr;
    // Neighbouring characters of one colour are gathered and drawn in a single call. Colours are
    // compared by address, so block_colours must not grow once the loop has begun.
    auto flush = [&] {
      if (!run.empty()) {
        dc.SetTextForeground(*run_colour);
        dc.DrawText(run, origin + run_x, y);
        run.clear();
      }
    };
    for (; idx < length && origin + x <= width; ++idx) {
      while (block + 1 < blocks.size() && blocks[block + 1].start <= idx) ++block;
      const bool selected = idx >= sel_from && idx < sel_to;
      const wxColour* colour = selected ? &selected_text : &block_colours[std::min(block, block_colours.size() - 1)];
      const char16_t c = text[idx];
      const int next = c == u'\t' ? (x / tab_width + 1) * tab_width : x + m_core.CharWidthOf(c);
      // The highlight is painted as each character is met and the gathered text comes at the
      // flush, so the letters end up on top.
      if (selected) {
        dc.SetBrush(wxBrush(FromColorRef(m_core.ColourOf(4))));
        dc.DrawRectangle(origin + x, y, next - x, line_height);
      }
      // A tab ends the run too, since the text after it starts at a tab stop and not where the run
      // would put it.
      if (c == u'\t' || colour != run_colour) flush();
      if (c != u'\t') {
        if (run.empty()) {
          run_x = x;
          run_colour = colour;
        }
        if (IsHighSurrogate(c) && idx + 1 < length) {
          // Joins both halves into one code point: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
          // 0x1F600. The low half is passed over on its own turn, as it is already part of the
          // run.
          const char32_t code = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[idx + 1] - 0xDC00);
          run += wxUniChar(static_cast<wxUint32>(code));
        } else if (!IsLowSurrogate(c)) {
          run += (m_core.Settings().show_tabs && c == u' ') ? wxUniChar(0xB7) : wxUniChar(c);
        }
      } else if (m_core.Settings().show_tabs && next - x >= char_width) {
        dc.SetTextForeground(*colour);
        // Centres the mark in the tab's space: for a tab from 40 to 64 and a width of 8 it starts
        // at 64 - 12 - 4 = 48. Tabs narrower than one character get no mark.
        dc.DrawText(wxString(wxUniChar(0xBB)), origin + next - (next - x) / 2 - char_width / 2, y);
      }
      x = next;
    }
    // The loop flushes on a change of colour or on a tab, so the last run is still waiting here.
    flush();
  }
  // The clipping region leaves out the margin, so it has to go before the margin is painted.
  dc.DestroyClippingRegion();
  dc.SetBrush(wxBrush(FromColorRef(m_core.ColourOf(1))));
  dc.DrawRectangle(1, y, kMarginWidth - 1, line_height);
  dc.SetBrush(wxBrush(FromColorRef(m_core.ColourOf(3))));
  dc.DrawRectangle(0, y, 1, line_height);
}

void CMyEditor::OnSize(wxSizeEvent& event) {
  const wxSize client = GetClientSize();
  m_core.SetClientSize(client.x, client.y);
  Refresh(false);
  event.Skip();
}

void CMyEditor::RunCommand(UINT id) {
  pelmaris::ui::RunGuarded([&] {
    // The font command needs a dialog and the window's own font, so it is handled here; the other
    // commands belong to the core.
    if (id == ID_VIEW_FONT) return ChooseFont();
    m_core.OnCommand(id);
  });
}

// A matched key is not skipped, so no character event follows and a command key types nothing.
// Unmatched keys are skipped and may come back through OnChar.
void CMyEditor::OnKeyDown(wxKeyEvent& event) {
  const int modifiers = event.GetModifiers() & (wxMOD_CONTROL | wxMOD_SHIFT | wxMOD_ALT);
  const int key = event.GetKeyCode();
  for (const SEditorAccelerator& entry : EditorAccelerators()) {
    if (entry.key == key && entry.modifiers == modifiers) return RunCommand(entry.command);
  }
  event.Skip();
}

void CMyEditor::OnChar(wxKeyEvent& event) {
  const wxChar code = event.GetUnicodeKey();
  // Keys without a character, those held with Ctrl or Alt, and Escape are not text and are left to
  // default handling.
  if (code == WXK_NONE || (event.GetModifiers() & (wxMOD_CONTROL | wxMOD_ALT)) || code == WXK_ESCAPE) {
    event.Skip();
    return;
  }
  const bool button_down = wxGetMouseState().LeftIsDown() || wxGetMouseState().RightIsDown();
  pelmaris::ui::RunGuarded([&] { m_core.OnChar(static_cast<char32_t>(code), button_down); });
}

void CMyEditor::OnMouse(wxMouseEvent& event) {
  const int x = event.GetX(), y = event.GetY();
  const wxEventType type = event.GetEventType();
  pelmaris::ui::RunGuarded([&] {
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
      SetFocus();
      const bool selecting = type == wxEVT_LEFT_DOWN ? m_core.OnLButtonDown(x, y, event.ShiftDown(), event.ControlDown())
                                                     : m_core.OnLButtonDblClk(x, y);
      if (selecting) {
        // wxWidgets stacks captures, so a second one would need a second release.
        if (!HasCapture()) CaptureMouse();
        // The timer passes the pointer position to the core every 100 ms, even when the mouse
        // rests outside the window and sends no motion events.
        m_selectionTimer.Start(100);
      }
    } else if (type == wxEVT_MOTION) {
      SetCursor(wxCursor(m_core.CursorAt(x, y) == EMouseCursor::kArrow ? wxCURSOR_ARROW : wxCURSOR_IBEAM));
      // A true result means the movement has become a drag of the selected text. StartDrag then
      // blocks until the drop is done.
      if (m_core.OnMouseMove(x, y)) StartDrag();
    } else if (type == wxEVT_LEFT_UP) {
      m_core.OnLButtonUp(x, y);
      m_selectionTimer.Stop();
      if (HasCapture()) ReleaseMouse();
    } else if (type == wxEVT_RIGHT_DOWN) {
      SetFocus();
      m_core.OnRButtonDown(x, y);
      // Skipped so that default handling can still raise the context menu event.
      event.Skip();
    } else if (type == wxEVT_MOUSEWHEEL) {
      m_core.OnMouseWheel(event.GetWheelRotation());
    }
  });
}

void CMyEditor::OnTimer(wxTimerEvent&) {
  // A timer event carries no mouse position, so the pointer is asked for and converted from screen
  // coordinates.
  const wxPoint at = ScreenToClient(wxGetMousePosition());
  const wxSize size = GetClientSize();
  if (m_core.IsMouseSelecting()) m_core.OnSelectionTimer(at.x, at.y, size.x, size.y);
}

void CMyEditor::StartDrag() {
  const std::optional<CString> text = m_core.MakeDragData();
  if (!text) return;
  // While this is set, the drop target treats the drag as the editor's own and proposes a move. It
  // must last through DoDragDrop, because a drop into this same editor happens inside that call.
  m_core.BeginDragSource();
  wxTextDataObject data(ToWx(LinesToOutside(text->Str())));
  wxDropSource source(data, this);
  const wxDragResult result = source.DoDragDrop(wxDrag_AllowMove);
  // The core learns whether the text was moved or merely copied, while the drag still counts as
  // active.
  m_core.AfterDragSource(result == wxDragMove);
  m_core.EndDragSource();
}

void CMyEditor::OnContextMenu(wxContextMenuEvent& event) {
  wxPoint at = event.GetPosition();
  // A menu opened from the keyboard has no position and appears near the top left corner.
  at = at == wxDefaultPosition ? wxPoint(5, 5) : ScreenToClient(at);
  wxMenu menu;
  pelmaris::ui::AppendCommand(menu, ID_EDIT_COPY, "Copy");
  pelmaris::ui::AppendCommand(menu, ID_EDIT_PASTE, "Paste");
  pelmaris::ui::AppendCommand(menu, ID_EDIT_CUT, "Cut");
  PopupMenu(&menu, at);
}

void CMyEditor::OnMenu(wxCommandEvent& event) { RunCommand(pelmaris::ui::FromMenuId(event.GetId())); }

void CMyEditor::OnUpdateUi(wxUpdateUIEvent& event) {
  const UINT id = pelmaris::ui::FromMenuId(event.GetId());
  const bool in_menu = event.GetEventObject() && event.GetEventObject()->IsKindOf(wxCLASSINFO(wxMenu));
  // Copy, Cut and Paste stay enabled in a menu whatever the core would answer; the core decides
  // for other sources.
  if (in_menu && (id == ID_EDIT_COPY || id == ID_EDIT_CUT || id == ID_EDIT_PASTE)) return event.Enable(true);
  // The core writes its answer into this record, and only the parts it has set are passed on to
  // the event.
  RecordedCmdUI ui(id);
  if (!m_core.OnUpdateCommand(ui)) return event.Skip();
  if (ui.enabled) event.Enable(*ui.enabled);
  if (ui.check) event.Check(*ui.check != 0);
  if (ui.text && in_menu) event.SetText(ToWx(*ui.text));
}

void CMyEditor::OnScroll(wxScrollWinEvent& event) {
  using E = CEditorCore::EScroll;
  const wxEventType type = event.GetEventType();
  // Dragging and releasing the thumb both keep this default, where the position in the event is
  // what counts.
  E code = E::kThumb;
  if (type == wxEVT_SCROLLWIN_TOP) code = E::kTop;
  else if (type == wxEVT_SCROLLWIN_BOTTOM) code = E::kBottom;
  else if (type == wxEVT_SCROLLWIN_LINEUP) code = E::kLineUp;
  else if (type == wxEVT_SCROLLWIN_LINEDOWN) code = E::kLineDown;
  else if (type == wxEVT_SCROLLWIN_PAGEUP) code = E::kPageUp;
  else if (type == wxEVT_SCROLLWIN_PAGEDOWN) code = E::kPageDown;
  if (event.GetOrientation() == wxVERTICAL) {
    m_core.OnVScroll(code, event.GetPosition());
  } else {
    m_core.OnHScroll(code, event.GetPosition());
  }
}

void CMyEditor::OnDesignMessage(wxEvent& event) {
  const auto& message = static_cast<pelmaris::ui::DesignMessageEvent&>(event);
  if (message.GetMessage() == WM_RELOAD_SETTINGS) {
    m_core.SetSystemColours(SystemColours());
    m_core.ReloadSettings();
  } else if (message.GetMessage() == WM_INSERT_COMPLETION) {
    // The message carries a bare pointer, so the sender must keep the text alive until the message
    // has been handled.
    const auto* text = reinterpret_cast<const char16_t*>(message.GetWParam());
    pelmaris::ui::RunGuarded([&] { m_core.InsertCompletion(text, static_cast<int>(message.GetLParam())); });
  } else {
    event.Skip();
  }
}

// GTK's font chooser has no fixed-pitch filter: any face works, the columns come from the
// measured widths. The choice is not saved.
void CMyEditor::ChooseFont() {
  wxFontData data;
  data.SetInitialFont(m_font);
  wxFontDialog dialog(this, data);
  if (dialog.ShowModal() != wxID_OK) return;
  m_font = dialog.GetFontData().GetChosenFont();
  // New metrics may change the line height, so the caret is rebuilt and the client size passed on
  // again. Both must come after MeasureFont.
  MeasureFont();
  SetCaret(new wxCaret(this, 1, m_core.Metrics().line_height));
  const wxSize client = GetClientSize();
  m_core.SetClientSize(client.x, client.y);
  PlaceCaret();
  Refresh(false);
}

void CMyEditor::InvalidateLines(int first, int last) {
  const int line_height = m_core.Metrics().line_height;
  const wxSize size = GetClientSize();
  if (last < 0) last = std::numeric_limits<int>::max() / 2;
  if (first > last) std::swap(first, last);
  const int top = std::max(0, (first - m_core.TopLine()) * line_height);
  const int bottom = std::min(size.y, (last - m_core.TopLine() + 1) * line_height);
  if (bottom > top) RefreshRect(wxRect(0, top, size.x, bottom - top), false);
}

void CMyEditor::ScrollBarsChanged() {
  const auto vertical = m_core.VerticalScrollInfo();
  // max is the last position, whereas wxWidgets wants the number of units, hence the added one.
  SetScrollbar(wxVERTICAL, vertical.pos, vertical.page, vertical.max + 1);
  const auto horizontal = m_core.HorizontalScrollInfo();
  SetScrollbar(wxHORIZONTAL, horizontal.pos, horizontal.page, horizontal.max + 1);
}

// Repaints the whole window instead of shifting its contents, so the distances are not needed.
void CMyEditor::Scrolled(int, int) { Refresh(false); }

void CMyEditor::PlaceCaret() {
  wxCaret* caret = GetCaret();
  // The host is attached before the first caret is made, so the core may call this while there is
  // none.
  if (!caret) return;
  const auto at = m_core.CaretPoint();
  if (at) caret->Move(at->first, at->second);
  // wxCaret counts its hide and show calls, so a repeated hide would need as many shows. Calling
  // Show only on a change keeps the count even.
  if (caret->IsVisible() != at.has_value()) caret->Show(at.has_value());
}

// GTK's "text/html" target takes a document without the header, so the HTML goes from
// StartHTML on; the text uses LF.
bool CMyEditor::SetClipboard(const CString& text, const std::string* html) {
  pelmaris::ui::ClipboardGuard locker;
  if (!locker) return false;
  // The clipboard owns the composite after SetData, and the composite owns the objects added to
  // it. The text is marked as the preferred format.
  auto* data = new wxDataObjectComposite;
  data->Add(new wxTextDataObject(ToWx(text)), true);
  if (html) {
    const std::size_t start = html->find("<html>");
    // Without an <html> tag the bytes are offered from the beginning.
    data->Add(new CHtmlBytesDataObject(html->substr(start == std::string::npos ? 0 : start)));
  }
  return wxTheClipboard->SetData(data);
}

std::optional<CString> CMyEditor::ReadClipboardText() {
  pelmaris::ui::ClipboardGuard locker;
  // No value is returned when the clipboard cannot be opened, holds no text or fails to deliver
  // it, which sets these cases apart from an empty string.
  if (!locker || !ClipboardHoldsText()) return std::nullopt;
  wxTextDataObject data;
  if (!wxTheClipboard->GetData(data)) return std::nullopt;
  return ToCString(data.GetText());
}

// Opens the clipboard but fetches no data; a clipboard that cannot be opened counts as having
// nothing to paste.
bool CMyEditor::CanPasteText() {
  pelmaris::ui::ClipboardGuard locker;
  return !!locker && ClipboardHoldsText();
}
