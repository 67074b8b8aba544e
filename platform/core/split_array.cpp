#include "platform/core/split_array.h"

CSplitArray::CSplitArray(const CString& text, const CString& separator) {
  if (separator.IsEmpty()) {
    Add(text);
    return;
  }
  const int step = separator.GetLength();
  int start = 0;
  for (int found = text.Find(separator); found >= 0; found = text.Find(separator, start)) {
    Add(text.Mid(start, found - start));
    start = found + step;
  }
  Add(text.Mid(start));
}
