#pragma once
// What the editor's logic asks of its window: repaints, scroll bars, the caret, the clipboard.
// Every call has a harmless default, so that the logic runs without a window.
#include <optional>
#include <string>

#include "platform/core/cstring.h"

class CEditorHost {
 public:
  virtual ~CEditorHost() = default;

  // Repaint the rows of lines first to last (either order); last -1 means to the bottom.
  virtual void InvalidateLines(int /*first*/, int /*last*/) {}
  virtual void InvalidateAll() {}
  virtual void ScrollBarsChanged() {}
  // The top line or the left column moved by these amounts (contents scroll).
  virtual void Scrolled(int /*lines*/, int /*columns*/) {}
  virtual void PlaceCaret() {}
  virtual void UpdateWindow() {}

  // Unicode text, and the "HTML Format" bytes when html is given; false when nothing was set.
  virtual bool SetClipboard(const CString& /*text*/, const std::string* /*html*/) { return false; }
  virtual std::optional<CString> ReadClipboardText() { return std::nullopt; }
  virtual bool CanPasteText() { return false; }
  virtual void ShowIdleStatus() {}
};
