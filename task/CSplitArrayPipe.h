#pragma once
#include "platform/core/collections.h"

// The parts of a "|"-separated list, trimmed, empty parts dropped.
class CSplitArrayPipe : public CStringArray {
 public:
  explicit CSplitArrayPipe(const CString& text);
};
