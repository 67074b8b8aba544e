#include "designer/model/Criteria.h"

#include <optional>

#include "designer/model/Field.h"
#include "designer/model/IdentifierQuoting.h"
#include "designer/model/IdentityMap.h"
#include "designer/model/MoveableDate.h"
#include "designer/model/ProjectFileError.h"
#include "designer/model/SourceDialect.h"
#include "platform/core/split_array.h"
#include "designer/model/Table.h"
#include "platform/core/archive.h"
#include "platform/core/ascii.h"
#include "platform/core/exceptions.h"

namespace {

constexpr int kDateRangeLength = 17;  // from-date, "-", to-date

bool IsNullTest(const CString& op) { return op == u"is null" || op == u"is not null"; }

// Every operator the filter dialog offers, for any type of field.
bool IsKnownOperator(const CString& op) {
  static const char16_t* const kOperators[] = {
      u"equals", u"does not equal", u"begins with", u"does not begin with", u"ends with", u"does not end with",
      u"contains", u"does not contain", u"is one of", u"is not one of", u"is null", u"is not null",
      u"is greater than", u"is greater than or equal to", u"is less than", u"is less than or equal to",
      u"interval", u"from", u"up to"};
  for (const char16_t* known : kOperators) {
    if (op == known) return true;
  }
  return false;
}

bool IsOneOf(const CString& op) { return op == u"is one of" || op == u"is not one of"; }

// A SQL text literal's content: every apostrophe doubled, and for MySQL and MariaDB every
// backslash too, which there would escape the next character, a closing quote as well.
CString LiteralText(CString text, SourceDialect dialect) {
  if (dialect == SourceDialect::kMySql) text.Replace(u"\\", u"\\\\");
  text.Replace(u"'", u"''");
  return text;
}

// A backslash before each wildcard, so the value is matched as it stands. Databases read a
// backslash before any other character as an escape too, so there it escapes itself; the
// file providers take it as an escape only before a wildcard.
CString PatternText(CString text, SourceDialect dialect) {
  if (dialect != SourceDialect::kFile) text.Replace(u"\\", u"\\\\");
  text.Replace(u"%", u"\\%");
  text.Replace(u"_", u"\\_");
  return text;
}

// Advances position past a run of digits; true when there was at least one.
bool SkipDigits(const CString& text, int& position) {
  const int start = position;
  while (position < text.GetLength() && pelmaris::core::IsAsciiDigit(text[position])) ++position;
  return position > start;
}

// Values end up in SQL as written, so they must be numbers and nothing else:
// [+-] (digits [. digits] | . digits) [(e|E) [+-] digits]. A plain scan, so any length is safe.
bool IsNumberText(const CString& text) {
  int position = 0;
  const int length = text.GetLength();
  auto skip_sign = [&] {
    if (position < length && (text[position] == u'+' || text[position] == u'-')) ++position;
  };
  skip_sign();
  const bool whole = SkipDigits(text, position);
  bool fraction = false;
  if (position < length && text[position] == u'.') {
    ++position;
    fraction = SkipDigits(text, position);
  }
  if (!whole && !fraction) return false;
  if (position < length && (text[position] == u'e' || text[position] == u'E')) {
    ++position;
    skip_sign();
    if (!SkipDigits(text, position)) return false;
  }
  return position == length;
}

CString CheckedNumber(const CString& value, const CString& reference) {
  CString number = value;
  number.Replace(u',', u'.');
  number.Trim();
  if (!IsNumberText(number)) {
    throw CException(u"The filter value \"" + value + u"\" of " + reference + u" is not a number.");
  }
  return number;
}

// The LIKE pattern of a text operator; empty for the operators that compare whole values.
CString LikePattern(const CString& reference, const CString& op, const CString& text) {
  if (op == u"begins with") return reference + u" like'" + text + u"%'";
  if (op == u"does not begin with") return reference + u" not like '" + text + u"%'";
  if (op == u"ends with") return reference + u" like '%" + text + u"'";
  if (op == u"does not end with") return reference + u" not like '%" + text + u"'";
  if (op == u"contains") return reference + u" like '%" + text + u"%'";
  if (op == u"does not contain") return reference + u" not like '%" + text + u"%'";
  return {};
}

// File sources, MySQL, MariaDB and PostgreSQL take the backslash as LIKE's escape character
// by default (MySQL and MariaDB would even read '\' as an open literal); SQLite, SQL Server,
// Oracle and unknown databases have none unless told, and would look for the backslash itself.
bool NeedsEscapeClause(SourceDialect dialect) {
  return dialect == SourceDialect::kSqlite || dialect == SourceDialect::kOther;
}

CString TextCondition(const CString& reference, const CString& op, const CString& value, const CTable& table) {
  const SourceDialect dialect = GetSourceDialect(table);
  if (IsOneOf(op)) {
    CString list = LiteralText(value, dialect);
    list.Replace(u"\r\n", u"','");
    return reference + (op == u"is one of" ? u" in " : u" not in ") + u"('" + list + u"')";
  }
  if (op == u"equals") return reference + u"='" + LiteralText(value, dialect) + u"'";
  if (op == u"does not equal") return reference + u"<>'" + LiteralText(value, dialect) + u"'";
  const CString pattern = LikePattern(reference, op, LiteralText(PatternText(value, dialect), dialect));
  if (pattern.IsEmpty()) return reference;
  return NeedsEscapeClause(dialect) ? pattern + u" ESCAPE '\\'" : pattern;
}

// SQL Server is the one database that is linked with brackets, and it has no TRUE or FALSE.
bool HasBooleanLiterals(const CTable& table) {
  return !(table.m_nSourceKind == kSourceDatabase && table.m_nQuoteStyle == kQuoteBrackets);
}

// True and False in any case, or -1, 0 and 1, as the dialect writes them.
CString CheckedBoolean(const CString& value, const CString& reference, const CTable& table) {
  CString word = value;
  word.Trim();
  std::optional<bool> truth;
  if (word.CompareNoCase(u"True") == 0 || word == u"-1" || word == u"1") truth = true;
  if (word.CompareNoCase(u"False") == 0 || word == u"0") truth = false;
  if (!truth) {
    throw CException(u"The filter value \"" + value + u"\" of " + reference +
                     u" is not a Boolean: True or False is expected.");
  }
  if (!HasBooleanLiterals(table)) return *truth ? u"1" : u"0";
  return *truth ? u"TRUE" : u"FALSE";
}

CString NumericCondition(const CString& reference, const CString& op, const CString& value, const CField& field) {
  auto checked = [&](const CString& item) {
    return field.m_nDataType == kAdBoolean ? CheckedBoolean(item, reference, *field.m_pTable)
                                           : CheckedNumber(item, reference);
  };
  if (IsOneOf(op)) {
    const CSplitArray items(value);
    CString list;
    for (int item_idx = 0; item_idx < items.GetSize(); ++item_idx) {
      if (item_idx > 0) list += u",";
      list += checked(items[item_idx]);
    }
    return reference + (op == u"is one of" ? u" in " : u" not in ") + u"(" + list + u")";
  }
  const CString number = checked(value);
  if (op == u"equals") return reference + u"=" + number;
  if (op == u"does not equal") return reference + u"<>" + number;
  if (op == u"is greater than") return reference + u">" + number;
  if (op == u"is greater than or equal to") return reference + u">=" + number;
  if (op == u"is less than") return reference + u"<" + number;
  if (op == u"is less than or equal to") return reference + u"<=" + number;
  return reference + number;
}

// One end of a date range; blanks stand for an empty date, which means today.
CString DateEnd(const CString& value, bool from) {
  CString text = from ? value.Left(8) : value.Mid(9);
  text.Trim();
  return GetDateTextOrToday(text);
}

// A bound without a literal would leave the comparison open: "R>= AND ...".
CString DateLiteral(const CString& reference, const CString& value, const CTable& table, bool from) {
  const CString literal = FormatTableDateLiteral(table, EvaluateMoveableDate(DateEnd(value, from)), !from);
  if (literal.IsEmpty()) {
    throw CException(u"The date filter on " + reference +
                     u" cannot be written: no date format of its table's source is known. Open the filter and "
                     u"confirm it, so that the source's date formats are tried.");
  }
  return literal;
}

CString DateCondition(const CString& reference, const CString& op, const CString& value, const CTable& table) {
  if (value.GetLength() != kDateRangeLength) return {};
  auto literal = [&](bool from) { return DateLiteral(reference, value, table, from); };
  if (op == u"interval") return reference + u">=" + literal(true) + u" AND " + reference + u"<=" + literal(false);
  if (op == u"from") return reference + u">=" + literal(true);
  if (op == u"up to") return reference + u"<=" + literal(false);
  return reference + u" " + op;
}

CString DateDescription(const CString& op, const CString& value) {
  if (value.GetLength() != kDateRangeLength) return {};
  auto readable = [&](bool from) { return FormatMoveableDate(DateEnd(value, from), false); };
  if (op == u"interval") return u"From " + readable(true) + u" Up To " + readable(false);
  if (op == u"from") return u"From " + readable(true);
  if (op == u"up to") return u"Up To " + readable(false);
  return op;
}

CString ValueDescription(const CString& op, const CString& value, bool quoted) {
  if (IsNullTest(op)) return op;
  const bool multi_line = value.Find(u"\r\n") >= 0;
  CString list = value;
  list.Replace(u"\r\n", quoted ? u"\";\"" : u";");
  if (quoted) list = u"\"" + list + u"\"";
  return op + u" " + (multi_line ? u"(" + list + u")" : list);
}

}  // namespace

bool IsFilterNumber(const CString& value) {
  CString number = value;
  number.Replace(u',', u'.');
  number.Trim();
  return IsNumberText(number);
}

CString CCriteria::GetFieldReference() const {
  return FieldReferenceText(*m_pField);
}

CString CCriteria::GetSqlCondition() const {
  const CString reference = GetFieldReference();
  const int type_class = m_pField->GetTypeClass();
  if (type_class == kTypeClassDate) {
    return DateCondition(reference, m_strOperator, m_strValue, *m_pField->m_pTable);
  }
  if (IsNullTest(m_strOperator)) return reference + u" " + m_strOperator;
  if (type_class == kTypeClassNumeric) return NumericCondition(reference, m_strOperator, m_strValue, *m_pField);
  return TextCondition(reference, m_strOperator, m_strValue, *m_pField->m_pTable);
}

CString CCriteria::GetDescription() const {
  const CString prefix = GetFieldReference() + u" ";
  switch (m_pField->GetTypeClass()) {
    case kTypeClassDate: return prefix + DateDescription(m_strOperator, m_strValue);
    case kTypeClassNumeric: return prefix + ValueDescription(m_strOperator, m_strValue, false);
    default: return prefix + ValueDescription(m_strOperator, m_strValue, true);
  }
}

void CCriteria::SerializeVersioned(CArchive& ar, int version, CIdentityMap& identities) {
  (void)version;
  if (ar.IsStoring()) {
    ar << m_nGroup << m_strOperator << m_strValue << identities.IdentityOf(m_pField);
    return;
  }
  int32_t field_identity = 0;
  ar >> m_nGroup >> m_strOperator >> m_strValue >> field_identity;
  // An operator outside the list would turn into no condition, or a broken one.
  if (!IsKnownOperator(m_strOperator)) ThrowDamagedProject();
  m_pField = identities.FieldOf(field_identity);
}
