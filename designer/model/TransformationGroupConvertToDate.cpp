#include "designer/model/TransformationGroupConvertToDate.h"

#include "platform/core/archive.h"

void CTransformationGroupConvertToDate::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_strFormat << m_strMonthNames;
  } else {
    ar >> m_strFormat >> m_strMonthNames;
  }
}

CString CTransformationGroupConvertToDate::GetDescription() const {
  return u"Convert to DATE datatype (format: '" + m_strFormat + u"')";
}

std::unique_ptr<CTransformationGroupBase> CTransformationGroupConvertToDate::Clone() const {
  return std::make_unique<CTransformationGroupConvertToDate>(*this);
}

void CTransformationGroupConvertToDate::GetCode(CStringArray& lines, const CString& key) const {
  (void)key;
  lines.Add(u"  a = ConvertToDate(a," + ScriptStringLiteral(m_strFormat) + u"," + ScriptStringLiteral(m_strMonthNames) +
            u")");
}
