#pragma once
#include "platform/core/collections.h"

// The pieces of a text between separators (CR LF unless given), in order, compared exactly.
// The piece after the last separator is always added: an empty text gives one empty element,
// a text ending in the separator ends with an empty one. An empty separator splits nothing.
class CSplitArray : public CStringArray {
 public:
  explicit CSplitArray(const CString& text, const CString& separator = u"\r\n");
};
