#pragma once
// The HTML template editor: the editor with its one keyword.
#include "dashboard/editor/ui/MyEditor.h"

class CHTMLEditor : public CMyEditor {
 public:
  CHTMLEditor() { m_core.AddKeyword(kHtmlKeyword); }
};
