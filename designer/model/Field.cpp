#include "designer/model/Field.h"

#include "designer/model/IdentityMap.h"
#include "designer/model/ProjectFileError.h"
#include "designer/model/Table.h"
#include "designer/model/ScriptDeclarations.h"
#include "platform/core/archive.h"

namespace {

bool IsNumericType(int32_t type) {
  return (type >= 2 && type <= 6) || type == 14 || (type >= 16 && type <= 21) || type == 131 || type == 139;
}

bool IsDateType(int32_t type) { return type == 7 || type == 64 || (type >= 133 && type <= 135); }

}  // namespace

CField::CField(const CString& name, int32_t data_type, const CString& date_format, CTable* table)
    : m_strName(name), m_pTable(table), m_nDataType(data_type), m_strDateFormat(date_format) {}

int CField::GetTypeClass() const {
  if (IsNumericType(m_nDataType) || m_nDataType == kAdBoolean) return kTypeClassNumeric;
  if (IsDateType(m_nDataType)) return kTypeClassDate;
  return kTypeClassText;
}

CString CField::GetValueTypeName() const {
  switch (GetTypeClass()) {
    case kTypeClassNumeric: return u"Numeric";
    case kTypeClassDate: return u"Date";
    default: return u"Text";
  }
}

CString CField::GetSchemaIniType() const {
  switch (GetTypeClass()) {
    case kTypeClassDate: return m_strDateFormat.IsEmpty() ? CString(u"DateTime") : u"Date(" + m_strDateFormat + u")";
    case kTypeClassNumeric: return u"Double";
    default: return u"Text";
  }
}

CString CField::GetConversionFunction() const {
  // 64-bit integers (adBigInt, adUnsignedBigInt) carry more digits than a Double keeps; the
  // narrower ones fit a Double whole.
  if (m_nDataType == kAdBigInt || m_nDataType == kAdUnsignedBigInt) return u"CWhole";
  if (IsNumericType(m_nDataType)) return u"CDbl";
  if (IsDateType(m_nDataType)) return u"CDate";
  if (m_nDataType == kAdBoolean) return u"CBool";
  return u"CStr";
}

int CField::GetLastTransformationType() const {
  if (!IsTransformed() || m_arrTransformations.IsEmpty()) return 0;
  return m_arrTransformations[m_arrTransformations.GetUpperBound()]->GetType();
}

void CField::UpdateTransformedType() {
  if (!IsTransformed()) return;
  switch (GetLastTransformationType()) {
    case kTransformConvertToDate: m_nDataType = kAdDate; break;
    case kTransformConvertToNumber: m_nDataType = kAdDouble; break;
    default: m_nDataType = kAdVarChar; break;
  }
}

void CField::RemoveAllTransformations() { m_arrTransformations.RemoveAll(); }

void CField::AddTransformation(std::unique_ptr<CTransformationGroupBase> step) {
  m_arrTransformations.Add(std::move(step));
}

namespace {

int StepLimit(const COwningArray<CTransformationGroupBase>& steps, int step_count) {
  if (step_count < 0 || step_count > steps.GetSize()) return steps.GetSize();
  return step_count;
}

// The key a step names its script objects with: a field's second and later mapping steps
// get their own dictionary ("_2", "_3" ...), the first keeps the field's key.
CString StepKey(const COwningArray<CTransformationGroupBase>& steps, int step_idx, const CString& key) {
  if (steps[step_idx]->GetType() != kTransformMapping) return key;
  int ordinal = 1;
  for (int earlier_idx = 0; earlier_idx < step_idx; ++earlier_idx) {
    if (steps[earlier_idx]->GetType() == kTransformMapping) ++ordinal;
  }
  if (ordinal == 1) return key;
  CString step_key;
  step_key.Format(u"%s_%d", key, ordinal);
  return step_key;
}

}  // namespace

bool CField::AppendTransformationDeclarations(CStringArray& lines, const CString& key, int step_count) const {
  if (!IsTransformed()) return false;
  const int limit = StepLimit(m_arrTransformations, step_count);
  for (int step_idx = 0; step_idx < limit; ++step_idx) {
    m_arrTransformations[step_idx]->GetDeclarations(lines, StepKey(m_arrTransformations, step_idx, key));
  }
  return true;
}

bool CField::AppendTransformationFunctions(CStringArray& lines, const CString& key, int step_count) const {
  if (!IsTransformed()) return false;
  const int limit = StepLimit(m_arrTransformations, step_count);
  CScriptDeclarations declarations;  // of the function
  lines.Add(u"Function TransformationCode_" + key + u"(value)");
  declarations.Declare(lines, {u"a"}, u"  ");
  lines.Add(u"  a = value");
  for (int step_idx = 0; step_idx < limit; ++step_idx) {
    m_arrTransformations[step_idx]->GetFunctionCode(lines, StepKey(m_arrTransformations, step_idx, key), declarations);
  }
  lines.Add(u"  TransformationCode_" + key + u"=a");
  lines.Add(u"End Function");
  if (step_count != -1 || GetLastTransformationType() != kTransformRanges) return true;

  lines.Add(u"Function TransformationCodeSort_" + key + u"(value)");
  lines.Add(u"  Dim a");
  lines.Add(u"  a = value");
  for (const auto& step : m_arrTransformations) step->GetSortCode(lines, key);
  lines.Add(u"  TransformationCodeSort_" + key + u"=a");
  lines.Add(u"End Function");
  return true;
}

void CField::SerializeVersioned(CArchive& ar, int version, CIdentityMap& identities) {
  if (ar.IsStoring()) {
    ar << identities.IdentityOf(this) << m_strName;
    WriteRect(ar, m_rectRow);
    ar << identities.IdentityOf(m_pTable) << m_nDataType << m_nWidth << m_nHidden << m_strDateFormat << m_nKind;
    if (!IsTransformed()) return;
    ar << static_cast<int32_t>(m_arrTransformations.GetSize());
    for (const auto& step : m_arrTransformations) {
      ar << static_cast<int32_t>(step->GetType());
      step->Serialize(ar);
    }
    ar << m_strSourceFieldName;
    return;
  }
  int32_t identity = 0;
  int32_t table_identity = 0;
  ar >> identity >> m_strName;
  RefuseNulCharacter(m_strName);
  identities.RecordField(identity, this);
  ReadRect(ar, m_rectRow);
  ar >> table_identity >> m_nDataType >> m_nWidth >> m_nHidden >> m_strDateFormat;
  m_nKind = kFieldPlain;
  if (version >= 11) ar >> m_nKind;
  if (!IsTransformed()) return;
  const int32_t count = ReadCount(ar);
  for (int32_t step_idx = 0; step_idx < count; ++step_idx) {
    int32_t type = 0;
    ar >> type;
    auto step = CTransformationGroupBase::Create(type);
    // The record length of an unknown step is unknown: nothing after it can be read.
    if (!step) ThrowDamagedProject();
    step->Serialize(ar);
    m_arrTransformations.Add(std::move(step));
  }
  ar >> m_strSourceFieldName;
  RefuseNulCharacter(m_strSourceFieldName);
}

CString FieldReferenceText(const CField& field) {
  return u"{" + field.m_pTable->m_strDisplayName + u"}.{" + field.m_strName + u"}";
}

CString TransformationKey(int query_idx, int table_idx, int field_idx) {
  CString key;
  key.Format(u"%d_%d_%d", query_idx, table_idx, field_idx);
  return key;
}

int CompareFieldOrder(const CField* a, const CField* b) {
  if (a->m_nPosition != b->m_nPosition) return a->m_nPosition < b->m_nPosition ? -1 : 1;
  if (a->m_nKind != b->m_nKind) return a->m_nKind < b->m_nKind ? -1 : 1;
  return a->m_strName.Compare(b->m_strName);
}
