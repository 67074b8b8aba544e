#pragma once
// The syntax-colouring editor window: paints the logic's text, places the caret, maps keys,
// mouse, scroll bars, the clipboard and drag and drop to CEditorCore.
#include <wx/caret.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "dashboard/editor/EditorCore.h"

class CEditDropTargetImpl;

class CMyEditor : public wxWindow, public CEditorHost {
 public:
  static constexpr int kEditorId = 1001;
  // Message numbers: 0x401 reloads the settings, 0x402 inserts a completion text.
  static constexpr UINT WM_RELOAD_SETTINGS = 0x401, WM_INSERT_COMPLETION = 0x402;

  CMyEditor();
  ~CMyEditor() override;

  // Creates the window as child 1001 of the dialog and starts an empty text.
  bool CreateInDialog(wxWindow* dialog, const wxRect& rect);
  CEditorCore& Core() { return m_core; }
  // Text from outside (the dialogs' initial text): its LF line ends break lines.
  void SetInitialText(const CString& text);

  // CEditorHost
  void InvalidateLines(int first, int last) override;
  void InvalidateAll() override { Refresh(false); }
  void ScrollBarsChanged() override;
  void Scrolled(int lines, int columns) override;
  void PlaceCaret() override;
  void UpdateWindow() override { Update(); }
  bool SetClipboard(const CString& text, const std::string* html) override;
  std::optional<CString> ReadClipboardText() override;
  bool CanPasteText() override;

 protected:
  CEditorCore m_core;

 private:
  void MeasureFont();
  void OnPaint(wxPaintEvent& event);
  void PaintRow(wxDC& dc, int line, int y, int width, std::vector<SColourBlock>& blocks);
  void OnSize(wxSizeEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnChar(wxKeyEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnMenu(wxCommandEvent& event);
  void OnUpdateUi(wxUpdateUIEvent& event);
  void OnScroll(wxScrollWinEvent& event);
  void OnDesignMessage(wxEvent& event);
  void RunCommand(UINT id);
  void StartDrag();
  void ChooseFont();

  wxFont m_font;
  wxTimer m_selectionTimer;
  CEditDropTargetImpl* m_pDropTarget = nullptr;  // owned by the window once set
  friend class CEditDropTargetImpl;
};

// The key chords of the editor: modifiers (wxMOD_*), key code, command id.
struct SEditorAccelerator {
  int modifiers;
  int key;
  UINT command;
};
const std::vector<SEditorAccelerator>& EditorAccelerators();
