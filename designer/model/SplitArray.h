#pragma once
#include "platform/core/collections.h"

// The pieces of a text between CR LF pairs, in order. The piece after the last CR LF is
// always added: an empty text gives one empty element, a text ending in CR LF ends with one.
class CSplitArray : public CStringArray {
 public:
  explicit CSplitArray(const CString& text);
};
