#include "designer/model/TransformationGroupReplace.h"

#include "platform/core/archive.h"

void CTransformationGroupReplace::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_strReplacement << m_strFind << m_nMatchCase;
  } else {
    ar >> m_strReplacement >> m_strFind >> m_nMatchCase;
  }
}

CString CTransformationGroupReplace::GetDescription() const {
  return u"Replace '" + m_strFind + u"' by '" + m_strReplacement + u"'";
}

std::unique_ptr<CTransformationGroupBase> CTransformationGroupReplace::Clone() const {
  return std::make_unique<CTransformationGroupReplace>(*this);
}

void CTransformationGroupReplace::GetCode(CStringArray& lines, const CString& key) const {
  (void)key;
  lines.Add(u"  a = Replace(a," + ScriptStringLiteral(m_strFind) + u"," + ScriptStringLiteral(m_strReplacement) +
            u",1,-1," + ScriptComparisonMode(m_nMatchCase != 0) + u")");
}
