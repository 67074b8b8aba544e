/*
 * Cuts the text at each bar and keeps what is left: "a| |b" gives "a" and "b".
 */
#include "task/CSplitArrayPipe.h"

CSplitArrayPipe::CSplitArrayPipe(const CString& text) {
  int start = 0;
  while (start <= text.GetLength()) {
    int bar = text.Find(u'|', start);
    int end = bar < 0 ? text.GetLength() : bar;
    CString part = text.Mid(start, end - start);
    part.Trim();
    if (!part.IsEmpty()) Add(part);
    start = end + 1;
  }
}
