#include "designer/model/Criteria.h"

#include <regex>

#include "designer/model/Field.h"
#include "designer/model/IdentityMap.h"
#include "designer/model/MoveableDate.h"
#include "designer/model/SplitArray.h"
#include "designer/model/Table.h"
#include "platform/core/archive.h"
#include "platform/core/exceptions.h"

namespace {

constexpr int kDateRangeLength = 17;  // from-date, "-", to-date

bool IsNullTest(const CString& op) { return op == u"is null" || op == u"is not null"; }

bool IsOneOf(const CString& op) { return op == u"is one of" || op == u"is not one of"; }

// A SQL text literal's content: every apostrophe doubled.
CString QuotesDoubled(CString text) {
  text.Replace(u"'", u"''");
  return text;
}

// Values end up in SQL as written, so they must be numbers and nothing else.
bool IsNumberText(const CString& text) {
  static const std::regex kNumber(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");
  return std::regex_match(text.ToUtf8(), kNumber);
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

CString TextCondition(const CString& reference, const CString& op, const CString& value) {
  if (IsOneOf(op)) {
    CString list = QuotesDoubled(value);
    list.Replace(u"\r\n", u"','");
    return reference + (op == u"is one of" ? u" in " : u" not in ") + u"('" + list + u"')";
  }
  CString text = QuotesDoubled(value);
  if (op != u"equals" && op != u"does not equal") {
    text.Replace(u"%", u"\\%");
    text.Replace(u"_", u"\\_");
  }
  if (op == u"equals") return reference + u"='" + text + u"'";
  if (op == u"does not equal") return reference + u"<>'" + text + u"'";
  if (op == u"begins with") return reference + u" like'" + text + u"%'";
  if (op == u"does not begin with") return reference + u" not like '" + text + u"%'";
  if (op == u"ends with") return reference + u" like '%" + text + u"'";
  if (op == u"does not end with") return reference + u" not like '%" + text + u"'";
  if (op == u"contains") return reference + u" like '%" + text + u"%'";
  if (op == u"does not contain") return reference + u" not like '%" + text + u"%'";
  return reference;
}

CString NumericCondition(const CString& reference, const CString& op, const CString& value) {
  if (IsOneOf(op)) {
    const CSplitArray items(value);
    CString list;
    for (int item_idx = 0; item_idx < items.GetSize(); ++item_idx) {
      if (item_idx > 0) list += u",";
      list += CheckedNumber(items[item_idx], reference);
    }
    return reference + (op == u"is one of" ? u" in " : u" not in ") + u"(" + list + u")";
  }
  const CString number = CheckedNumber(value, reference);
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

CString DateCondition(const CString& reference, const CString& op, const CString& value, int date_style) {
  if (value.GetLength() != kDateRangeLength) return {};
  auto literal = [&](bool from) { return FormatSqlDateLiteral(date_style, EvaluateMoveableDate(DateEnd(value, from))); };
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

CString CCriteria::GetFieldReference() const {
  return FieldReferenceText(*m_pField);
}

CString CCriteria::GetSqlCondition() const {
  const CString reference = GetFieldReference();
  const int type_class = m_pField->GetTypeClass();
  if (type_class == kTypeClassDate) {
    return DateCondition(reference, m_strOperator, m_strValue, m_pField->m_pTable->m_nDateStyle);
  }
  if (IsNullTest(m_strOperator)) return reference + u" " + m_strOperator;
  if (type_class == kTypeClassNumeric) return NumericCondition(reference, m_strOperator, m_strValue);
  return TextCondition(reference, m_strOperator, m_strValue);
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
  m_pField = identities.FieldOf(field_identity);
}
