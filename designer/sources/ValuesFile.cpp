/*
 * Cuts the decoded text at each CR LF pair, so a lone CR or LF stays inside its value.
 */
#include "designer/sources/ValuesFile.h"

#include "designer/model/ScriptHost.h"

std::vector<CString> ReadValuesFile(const CString& path) {
  std::vector<CString> values;
  if (path.IsEmpty()) return values;
  const CString text = ReadUtf16File(path);
  int start = 0;
  for (int end = text.Find(u"\r\n"); end >= 0; end = text.Find(u"\r\n", start)) {
    values.push_back(text.Mid(start, end - start));
    start = end + 2;
  }
  return values;
}
