#pragma once
// One tag of an HTML template: a group, colour or text tag with its name and default.
#include "platform/core/cstring.h"

enum TagKind : int { kTagGroup = 0, kTagColor = 1, kTagText = 2 };

class CTag {
 public:
  // A colour default "#RRGGBB" is stored as its decimal COLORREF; other defaults as written.
  CTag(int kind, const CString& name, const CString& default_value);

  CString m_strName;
  int m_nKind;
  CString m_strDefault;
};
