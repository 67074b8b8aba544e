/*
 * Turns each line feed in a source name into a dot.
 */
#include "designer/sources/DottedSourceName.h"

CString DottedSourceName(const CString& source_name) {
  CString text = source_name;
  text.Replace(u"\n", u".");
  return text;
}
