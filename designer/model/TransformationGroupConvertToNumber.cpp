#include "designer/model/TransformationGroupConvertToNumber.h"

#include "platform/core/archive.h"

void CTransformationGroupConvertToNumber::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_strDecimalSymbol;
  } else {
    ar >> m_strDecimalSymbol;
  }
}

CString CTransformationGroupConvertToNumber::GetDescription() const {
  return u"Convert to NUMBER datatype (decimal symbol: '" + m_strDecimalSymbol + u"')";
}

std::unique_ptr<CTransformationGroupBase> CTransformationGroupConvertToNumber::Clone() const {
  return std::make_unique<CTransformationGroupConvertToNumber>(*this);
}

void CTransformationGroupConvertToNumber::GetCode(CStringArray& lines, const CString& key) const {
  (void)key;
  lines.Add(u"  a = ConvertToNumber(a," + ScriptStringLiteral(m_strDecimalSymbol) + u")");
}
