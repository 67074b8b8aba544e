#pragma once
// The window-free part of the syntax-colouring editor: text, selection, undo, keywords,
// colouring, column arithmetic, scrolling state, keyboard commands, mouse selection, drops and
// the copy as coloured HTML. The window paints from it and maps its events to it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dashboard/editor/EditorColouring.h"
#include "dashboard/editor/EditorHost.h"
#include "dashboard/editor/EditorKeywords.h"
#include "dashboard/editor/EditorSettings.h"
#include "dashboard/editor/EditorText.h"
#include "dashboard/editor/EditorTypes.h"
#include "platform/core/cmd_target.h"

// Command ids of the editor (menus, accelerators).
enum : UINT {
  ID_EDIT_DELETE_CHAR = 37000, ID_EDIT_BACKSPACE = 37001, ID_EDIT_DELETE_WORD_BACK = 37002, ID_EDIT_TAB = 37003,
  ID_EDIT_UNTAB = 37004, ID_EDIT_SWITCH_OVRMODE = 37005,
  ID_EDIT_CHAR_LEFT = 37100, ID_EDIT_EXT_CHAR_LEFT, ID_EDIT_CHAR_RIGHT, ID_EDIT_EXT_CHAR_RIGHT, ID_EDIT_WORD_LEFT,
  ID_EDIT_EXT_WORD_LEFT, ID_EDIT_WORD_RIGHT, ID_EDIT_EXT_WORD_RIGHT, ID_EDIT_LINE_UP, ID_EDIT_EXT_LINE_UP,
  ID_EDIT_LINE_DOWN, ID_EDIT_EXT_LINE_DOWN, ID_EDIT_SCROLL_UP, ID_EDIT_SCROLL_DOWN, ID_EDIT_PAGE_UP,
  ID_EDIT_EXT_PAGE_UP, ID_EDIT_PAGE_DOWN, ID_EDIT_EXT_PAGE_DOWN, ID_EDIT_LINE_END, ID_EDIT_EXT_LINE_END,
  ID_EDIT_HOME, ID_EDIT_EXT_HOME, ID_EDIT_TEXT_BEGIN, ID_EDIT_EXT_TEXT_BEGIN, ID_EDIT_TEXT_END,
  ID_EDIT_EXT_TEXT_END,  // 37125
  ID_EDIT_CLEAR_ALL_MARKS = 37220, ID_EDIT_TOGGLE_BOOKMARK = 37223, ID_EDIT_GOTO_NEXT_BOOKMARK = 37224,
  ID_EDIT_GOTO_PREV_BOOKMARK = 37225, ID_EDIT_CLEAR_ALL_BOOKMARKS = 37226,
  ID_EDIT_INDICATOR_POSITION = 37903, ID_EDIT_WORD_END_AFTER_POINT = 37906, ID_EDIT_DELETE_WORD = 37907,
  ID_VIEW_LINE_NUMBERS = 37909, ID_VIEW_TABS = 37910, ID_VIEW_FONT = 37911, ID_EDIT_INDENT = 37912,
  ID_EDIT_UNINDENT = 37913,
  ID_EDIT_COPY = 57634, ID_EDIT_CUT = 57635, ID_EDIT_PASTE = 57637, ID_EDIT_SELECT_ALL = 57642,
  ID_EDIT_UNDO = 57643, ID_EDIT_REDO = 57644,
};

// Undo action codes (see ActionName).
enum : int {
  kActionText = 0, kActionPaste = 1, kActionDeleteSelection = 2, kActionCut = 3, kActionTyping = 4,
  kActionBackSpace = 5, kActionIndent = 6, kActionDragDrop = 7, kActionReplace = 8, kActionDelete = 9,
  kActionAutoIndent = 10,
};

inline constexpr std::uint32_t kUndoInserted = 0x1, kUndoGroupStart = 0x100;

struct SUndoRecord {
  std::uint32_t flags = 0;
  SEditPos start;
  SEditPos end;
  int action = 0;
  std::u16string text;
};

// Pixel metrics of the editor font. measure gives the width of one code unit (a high surrogate
// stands for its pair, a low surrogate is 0 wide); widths are cached per code unit.
struct SEditorMetrics {
  int char_width = 8;
  int line_height = 16;
  std::function<int(char16_t)> measure;
};

inline constexpr int kMarginWidth = 10;
inline constexpr int kUndoLimit = 1024;

enum class EMouseCursor { kArrow, kIBeam };

class CEditorCore : public CCmdTarget {
 public:
  CEditorCore();
  ~CEditorCore() override = default;

  void SetHost(CEditorHost* host) { m_pHost = host ? host : &m_nullHost; }
  void SetMetrics(SEditorMetrics metrics);
  const SEditorMetrics& Metrics() const { return m_metrics; }
  void SetClientSize(int width, int height);
  void SetSystemColours(const SSystemColours& colours) { m_system = colours; }
  void SetFontDescription(CString face, int points) { m_strFontFace = std::move(face), m_nFontPoints = points; }
  const CString& FontFace() const { return m_strFontFace; }
  int FontPoints() const { return m_nFontPoints; }
  CEditorSettings& Settings() { return m_settings; }
  const CEditorSettings& Settings() const { return m_settings; }
  // Re-reads "Options" and "Colors" and repaints (message 0x401).
  void ReloadSettings();

  // What the window's creation does to the logic: one empty line, a clean undo list.
  void Initialise();

  // Text store
  int LineCount() const { return m_bTextInitialised ? m_text.LineCount() : 0; }
  int LineLength(int line) const { return m_text.LineLength(line); }
  std::u16string_view LineText(int line) const { return m_text.LineText(line); }
  const CEditorText& Text() const { return m_text; }
  CEditorText& Text() { return m_text; }
  bool InsertTextAt(int line, int ch, std::u16string_view text, SEditPos* end = nullptr);
  bool RemoveTextRange(int start_line, int start_ch, int end_line, int end_ch);
  void CopyTextRange(int start_line, int start_ch, int end_line, int end_ch, CString& out) const;
  CString GetWholeText() const;
  SEditPos TextEnd() const { return m_text.End(); }

  // Selection and cursor
  SEditPos Cursor() const { return m_ptCursor; }
  SEditPos Anchor() const { return m_ptAnchor; }
  SEditPos SelStart() const { return m_ptSelStart; }
  SEditPos SelEnd() const { return m_ptSelEnd; }
  void NormalizeSelection();
  SEditPos OrderedSelStart() const { return m_ptOrderedSelStart; }
  SEditPos OrderedSelEnd() const { return m_ptOrderedSelEnd; }
  bool HasSelection() const { return m_ptSelStart != m_ptSelEnd; }
  void SetSelectionRange(SEditPos start, SEditPos end);
  void SetCursorPosition(SEditPos pos);
  void SetAnchor(SEditPos pos) { m_ptAnchor = pos; }
  bool IsInSelection(SEditPos pos) const;
  // Cursor, anchor and a collapsed selection at pos, the view following.
  void MoveAllTo(SEditPos pos);
  bool IsOverwrite() const { return m_bOverwrite; }
  bool IsKeywordCheckPending() const { return m_bKeywordCheckPending; }
  int IdealColumn() const { return m_nIdealColumn; }

  // Undo
  bool InsertWithUndo(int line, int ch, std::u16string_view text, int action, SEditPos* end = nullptr);
  bool RemoveWithUndo(int start_line, int start_ch, int end_line, int end_ch, int action);
  void RecordUndoStep(bool inserted, SEditPos start, SEditPos end, std::u16string_view text, int action);
  void OpenUndoGroup(bool begins_group);
  void CloseUndoGroup();
  bool UndoGroup(SEditPos& pos);
  bool RedoGroup(SEditPos& pos);
  CString UndoGroupName() const;
  CString RedoGroupName() const;
  virtual bool ActionName(int action, CString& name) const;
  virtual void AfterEditGroup(int action, std::u16string_view text);
  bool RemoveSelection();
  bool ReplaceSelection(std::u16string_view replacement);
  bool FindTextFrom(SEditPos from, SEditPos to, std::u16string_view text, SEditPos& found) const;
  void ReplaceAllText(std::u16string_view find, std::u16string_view replacement);
  const std::vector<SUndoRecord>& UndoRecords() const { return m_undo; }
  int UndoPosition() const { return m_nUndoPosition; }
  void OnEditUndo();
  void OnEditRedo();

  // Keywords
  void AddKeyword(std::u16string_view word) { m_keywords.AddKeyword(word); }
  bool IsKeyword(std::u16string_view word) const { return m_keywords.IsKeyword(word); }
  void CapitalizeKeywordAt(bool before_cursor, int ch, int line);

  // Colouring and columns
  // Colours the line for painting, storing its end state; blocks receive (start, colour).
  void ColourLineForPaint(int line, std::vector<SColourBlock>& blocks);
  std::uint32_t LineStartState(int line);
  COLORREF ColourOf(int index) const { return m_settings.ColourOf(index); }
  int CharWidthOf(char16_t c);
  // Pixel advance of the characters before ch (tabs to the next stop).
  int PixelAdvance(int line, int ch);
  int VisualColumn(int line, int ch);
  int CharIndexForColumn(int line, int column);
  int LineWidthInColumns(int line);
  int WidestLine();
  // An edit keeps the widest line known: the old lines leave the count of lines that wide, the
  // new ones join it, so only an edit that narrows every widest line measures all lines again.
  void LeaveWidestCount(int first, int last);
  void JoinWidestCount(int first, int last);

  // View state and geometry (client pixels)
  int TopLine() const { return m_nTopLine; }
  int LeftColumn() const { return m_nLeftColumn; }
  int VisibleLines();
  int VisibleColumns();
  SEditPos PositionFromPoint(int x, int y);
  void PointFromPosition(SEditPos pos, int& x, int& y);
  void EnsureVisible(int ch, int line);
  void ScrollToTopLine(int line);
  void ScrollToLeftColumn(int column);
  void ResetViewState();
  // Scroll bars: range 0..max, page, position.
  struct SScrollInfo {
    int max = 0, page = 1, pos = 0;
  };
  SScrollInfo VerticalScrollInfo();
  SScrollInfo HorizontalScrollInfo();
  // Applies the rule that a text that fits returns to the top or left edge.
  void UpdateVerticalScrollBar();
  void UpdateHorizontalScrollBar();
  enum class EScroll { kLineUp, kLineDown, kPageUp, kPageDown, kTop, kBottom, kThumb };
  void OnVScroll(EScroll code, int track);
  void OnHScroll(EScroll code, int track);
  void OnMouseWheel(int delta);
  bool IsFocused() const { return m_bFocused; }
  void SetFocused(bool focused);
  // Where the caret stands, or nothing when it is hidden.
  std::optional<std::pair<int, int>> CaretPoint();
  void InvalidateLines(int first, int last) { m_pHost->InvalidateLines(first, last); }

  // Keyboard
  void OnChar(char32_t code, bool mouse_button_down = false);
  void OnEnter(bool mouse_button_down = false);
  // Message 0x402: text replaces the count characters before the cursor; null text does nothing.
  void InsertCompletion(const char16_t* text, int count);
  bool HasBookmarks() const { return m_bHasBookmarks; }

  // Mouse
  // Returns whether the window captures the mouse and starts the selection timer.
  bool OnLButtonDown(int x, int y, bool shift, bool ctrl);
  // True when a drag of the selection should start now.
  bool OnMouseMove(int x, int y);
  void OnLButtonUp(int x, int y);
  bool OnLButtonDblClk(int x, int y);
  void OnRButtonDown(int x, int y);
  void OnSelectionTimer(int x, int y, int client_width, int client_height);
  // Capture lost or focus gone: the running selection ends where it is.
  void EndMouseSelection();
  bool IsMouseSelecting() const { return m_bMouseSelecting; }
  EMouseCursor CursorAt(int x, int y);

  // Drag and drop
  std::optional<CString> MakeDragData();
  void BeginDragSource();
  // effect_move: the drop moved the text; removes the dragged range then.
  void AfterDragSource(bool effect_move);
  void EndDragSource();
  bool IsDragSourceActive() const { return m_bDragSourceActive; }
  bool DropText(const CString& text, int x, int y);
  void ShowDropCaret(int x, int y);
  void HideDropCaret();
  bool IsDropCaretShown() const { return m_bDropCaretShown; }
  std::optional<std::pair<int, int>> DropCaretPoint();
  void DragAutoScroll(int x, int y, int client_width, int client_height);

  // Clipboard
  bool CopySelection();
  bool CopyToClipboard(const CString& text);
  // The "HTML Format" data of the ordered selection (NUL not included).
  std::string CopyAsHtml();

  void SelectAllText();

 protected:
  void RefreshAfterEdit(int line, const CUpdateContext& context, int flags, int old_end_line);
  void CheckPosition(SEditPos pos) const;
  SEditPos NextCharPos(SEditPos pos) const;
  SEditPos PrevCharPos(SEditPos pos) const;
  SEditPos SnapToChar(SEditPos pos) const;
  void FinishCursorCommand(SEditPos pos, bool extend, bool keep_ideal = false);

 private:
  void RegisterCommands();
  void OnCharLeft(bool extend);
  void OnCharRight(bool extend);
  void OnWordLeft(bool extend);
  void OnWordRight(bool extend);
  void OnLineUpDown(bool down, bool extend);
  void OnPageUpDown(bool down, bool extend);
  void OnHome(bool extend);
  void OnScrollLine(bool down);
  void OnDeleteChar();
  void OnBackspace();
  void OnDeleteWordBack();
  void OnDeleteWord();
  void OnTab();
  void OnUntab();
  void BlockIndent(bool indent, bool whole_cursor_line);
  std::pair<int, int> AffectedLines() const;
  void OnToggleBookmark();
  void GotoBookmark(bool next);
  void OnWordEndAfterPoint();
  void OnCut();
  void OnPaste();
  void KeywordCheckOnMove();
  SEditPos WordStartBefore(SEditPos pos, bool within_line) const;
  SEditPos WordEndAfter(SEditPos pos) const;
  void WordBounds(SEditPos pos, SEditPos& start, SEditPos& end) const;
  void ExtendMouseSelection(int x, int y);
  void SelectLines(int anchor_line, int line);
  SEditPos AdjustedHit(int x, int y) { return PositionFromPoint(x + m_metrics.char_width / 2, y); }
  int LastLine() const { return LineCount() - 1; }
  void TrimUndoList(bool begins_group);

  CEditorHost m_nullHost;
  CEditorHost* m_pHost = &m_nullHost;
  SEditorMetrics m_metrics;
  std::vector<std::uint16_t> m_widthTable;  // 0xFFFF: not measured
  int m_nClientWidth = 0, m_nClientHeight = 0;
  CString m_strFontFace = u"Courier New";
  int m_nFontPoints = 10;
  SSystemColours m_system;
  CEditorSettings m_settings;
  CKeywordList m_keywords;

  CEditorText m_text;
  bool m_bTextInitialised = false;
  SEditPos m_ptCursor, m_ptAnchor, m_ptSelStart, m_ptSelEnd, m_ptOrderedSelStart, m_ptOrderedSelEnd;
  int m_nIdealColumn = -1;
  bool m_bOverwrite = false;
  bool m_bKeywordCheckPending = false;
  bool m_bHasBookmarks = false;
  bool m_bBlockIndent = false;

  std::vector<std::int64_t> m_lineStates;  // state at each line's end, -1 unknown
  std::vector<int> m_lineWidths;           // columns, -1 unknown
  int m_nWidestLine = -1;
  int m_nWidestCount = 0;                  // lines that wide, while it is known
  int m_nTopLine = 0, m_nLeftColumn = 0;
  int m_nVisibleLines = -1, m_nVisibleColumns = -1;
  bool m_bFocused = true;

  std::vector<SUndoRecord> m_undo;
  int m_nUndoPosition = 0;
  bool m_bGroupOpen = false;
  bool m_bNextBeginsGroup = false;

  bool m_bMouseSelecting = false, m_bWordMode = false, m_bLineMode = false, m_bDragPending = false;
  bool m_bDragSourceActive = false;
  SEditPos m_ptDraggedStart, m_ptDraggedEnd;
  bool m_bDropCaretShown = false;
  SEditPos m_ptDropPos;
};

// The 17 characters that end a word while typing.
bool IsTypingDelimiter(char32_t c);
