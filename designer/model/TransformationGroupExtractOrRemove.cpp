#include "designer/model/TransformationGroupExtractOrRemove.h"

#include "designer/model/ScriptDeclarations.h"
#include "platform/core/archive.h"

void CTransformationGroupExtractOrRemove::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_bExtract << m_bFromLeft << m_bByCount << m_strDelimiter << m_nCount << m_bIncludeDelimiter << m_bMatchCase;
  } else {
    ar >> m_bExtract >> m_bFromLeft >> m_bByCount >> m_strDelimiter >> m_nCount >> m_bIncludeDelimiter >> m_bMatchCase;
  }
}

CString CTransformationGroupExtractOrRemove::GetDescription() const {
  return CString(m_bExtract ? u"Extract from the " : u"Remove from the ") + (m_bFromLeft ? u"left" : u"right") +
         u" side of the field";
}

std::unique_ptr<CTransformationGroupBase> CTransformationGroupExtractOrRemove::Clone() const {
  return std::make_unique<CTransformationGroupExtractOrRemove>(*this);
}

void CTransformationGroupExtractOrRemove::GetCode(CStringArray& lines, const CString& key) const {
  CScriptDeclarations declarations;
  GetFunctionCode(lines, key, declarations);
}

void CTransformationGroupExtractOrRemove::GetFunctionCode(CStringArray& lines, const CString& key,
                                                          CScriptDeclarations& declarations) const {
  (void)key;
  if (m_bByCount) {
    AppendByCount(lines);
  } else {
    AppendByText(lines, declarations);
  }
}

void CTransformationGroupExtractOrRemove::AppendByCount(CStringArray& lines) const {
  CString count;
  count.Format(u"%d", m_nCount);
  if (m_bExtract) {
    lines.Add((m_bFromLeft ? u"  a = Left(a," : u"  a = Right(a,") + count + u")");
  } else if (m_bFromLeft) {
    lines.Add(u"  a = Mid(a," + count + u" + 1)");
  } else {
    lines.Add(u"  a = Left(a,Len(a) - " + count + u")");
  }
}

void CTransformationGroupExtractOrRemove::AppendByText(CStringArray& lines, CScriptDeclarations& declarations) const {
  const CString delimiter = ScriptStringLiteral(m_strDelimiter);
  const CString mode = ScriptComparisonMode(m_bMatchCase);
  declarations.Declare(lines, {u"mypos"}, u"  ");
  if (m_bFromLeft) {
    lines.Add(u"  mypos = InStr(1,a," + delimiter + u"," + mode + u")");
  } else {
    lines.Add(u"  mypos = InStrRev(a," + delimiter + u",-1," + mode + u")");
  }
  lines.Add(u"  If mypos>0 Then");
  CString skip_delimiter;
  skip_delimiter.Format(u"    mypos = mypos + %d", m_strDelimiter.GetLength());
  const CString keep_left = u"    a = Left(a,mypos-1)";
  const CString keep_right = u"    a = Mid(a,mypos)";
  // The kept part lies left of the cut when extracting from the left or removing from the
  // right. The cut moves past the delimiter when the delimiter belongs to the left part.
  const bool keep_left_part = m_bExtract == m_bFromLeft;
  const bool skip = m_bFromLeft == m_bIncludeDelimiter;
  if (skip) lines.Add(skip_delimiter);
  lines.Add(keep_left_part ? keep_left : keep_right);
  if (m_bExtract) {
    lines.Add(u"  End If");
  } else {
    lines.Add(u"  Else");
    lines.Add(u"    a = \"\"");
    lines.Add(u"  End If");
  }
}
