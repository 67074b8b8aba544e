#include "designer/model/IdentifierQuoting.h"

#include "platform/core/ascii.h"

namespace {

CString Enclose(const CString& name, char16_t open, char16_t close) {
  CString quoted(open);
  for (int pos = 0; pos < name.GetLength(); ++pos) {
    quoted += name[pos];
    if (name[pos] == close) quoted += close;
  }
  quoted += close;
  return quoted;
}

}  // namespace

CString QuoteIdentifier(int style, const CString& name) {
  switch (style) {
    case kQuoteDouble: return Enclose(name, u'"', u'"');
    case kQuoteGrave: return Enclose(name, u'`', u'`');
    case kQuoteBrackets: return Enclose(name, u'[', u']');
    case kQuoteNone: return name;
    default: return {};
  }
}

bool IsBlankText(const CString& text) { return pelmaris::core::IsBlankText(text.Str()); }
