#pragma once
// The MDX query editor: the editor with the words of MDX as keywords.
#include "dashboard/editor/ui/MyEditor.h"

class CMDXEditor : public CMyEditor {
 public:
  CMDXEditor() {
    for (auto word : MdxKeywords()) m_core.AddKeyword(word);
  }
};
