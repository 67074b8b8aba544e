#include "designer/model/UnknownFieldReference.h"

#include "designer/model/Query.h"
#include "designer/model/Table.h"

namespace {

// Blanks out every reference to a field of query, so that what is left are unknown ones.
CString WithoutKnownReferences(const CQuery& query, const CString& expression) {
  CString rest = expression;
  for (const auto& table : query.m_arrTables) {
    for (const auto& field : table->m_arrFields) rest.Replace(FieldReferenceText(*field), u" ");
  }
  return rest;
}

// The "{...}.{...}" starting at open within one line, or empty.
CString ReferenceAt(const CString& text, int open) {
  const int first_close = text.Find(u"}.{", open + 1);
  if (first_close < 0) return {};
  const int second_close = text.Find(u'}', first_close + 3);
  if (second_close < 0) return {};
  const CString reference = text.Mid(open, second_close - open + 1);
  if (reference.Find(u'\r') >= 0 || reference.Find(u'\n') >= 0) return {};
  return reference;
}

}  // namespace

CString FindUnknownFieldReference(const CQuery& query, const CString& expression) {
  const CString rest = WithoutKnownReferences(query, expression);
  bool in_literal = false;
  for (int pos = 0; pos < rest.GetLength(); ++pos) {
    const char16_t ch = rest[pos];
    if (ch == u'\n') in_literal = false;  // a literal never spans lines
    if (ch == u'"') in_literal = !in_literal;
    if (in_literal) continue;
    if (ch == u'\'') {
      while (pos < rest.GetLength() && rest[pos] != u'\n') ++pos;
      continue;
    }
    if (ch != u'{') continue;
    CString reference = ReferenceAt(rest, pos);
    if (!reference.IsEmpty()) return reference;
  }
  return {};
}
