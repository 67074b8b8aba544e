#include "designer/model/UnknownFieldReference.h"

#include "designer/model/Query.h"
#include "designer/model/Table.h"
#include "platform/core/ascii.h"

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

bool IsIdentifierCharacter(char16_t ch) {
  return pelmaris::core::IsAsciiLetter(ch) || pelmaris::core::IsAsciiDigit(ch) || ch == u'_';
}

// The word Rem, in any case and not the start of a longer name, as VBScript reads it.
bool IsRemAt(const CString& text, int pos) {
  if (text.Mid(pos, 3).CompareNoCase(u"rem") != 0) return false;
  return pos + 3 >= text.GetLength() || !IsIdentifierCharacter(text[pos + 3]);
}

}  // namespace

CString FindUnknownFieldReference(const CQuery& query, const CString& expression) {
  const CString rest = WithoutKnownReferences(query, expression);
  bool in_literal = false;
  bool statement_start = true;  // only blanks since the line's start or a ":"
  for (int pos = 0; pos < rest.GetLength(); ++pos) {
    const char16_t ch = rest[pos];
    if (ch == u'\n') in_literal = false;  // a literal never spans lines
    if (ch == u'"') in_literal = !in_literal;
    if (in_literal) continue;
    if (ch == u'\'' || (statement_start && IsRemAt(rest, pos))) {
      while (pos < rest.GetLength() && rest[pos] != u'\n') ++pos;
      statement_start = true;
      continue;
    }
    if (ch == u'\n' || ch == u':') {
      statement_start = true;
      continue;
    }
    if (ch != u' ' && ch != u'\t' && ch != u'\r') statement_start = false;
    if (ch != u'{') continue;
    CString reference = ReferenceAt(rest, pos);
    if (!reference.IsEmpty()) return reference;
  }
  return {};
}
