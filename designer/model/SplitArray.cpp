#include "designer/model/SplitArray.h"

CSplitArray::CSplitArray(const CString& text) {
  int start = 0;
  for (int found = text.Find(u"\r\n"); found >= 0; found = text.Find(u"\r\n", start)) {
    Add(text.Mid(start, found - start));
    start = found + 2;
  }
  Add(text.Mid(start));
}
