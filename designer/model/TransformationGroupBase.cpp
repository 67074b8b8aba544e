#include "designer/model/TransformationGroupBase.h"

#include "designer/model/TransformationGroupConvertToDate.h"
#include "designer/model/TransformationGroupConvertToNumber.h"
#include "designer/model/TransformationGroupCustom.h"
#include "designer/model/TransformationGroupExtractOrRemove.h"
#include "designer/model/TransformationGroupOneToOneMapping.h"
#include "designer/model/TransformationGroupRanges.h"
#include "designer/model/TransformationGroupReplace.h"

std::unique_ptr<CTransformationGroupBase> CTransformationGroupBase::Clone() const {
  return std::make_unique<CTransformationGroupBase>();
}

void CTransformationGroupBase::GetCode(CStringArray& lines, const CString& key) const {
  (void)lines;
  (void)key;
}

void CTransformationGroupBase::GetFunctionCode(CStringArray& lines, const CString& key,
                                               CScriptDeclarations& declarations) const {
  (void)declarations;
  GetCode(lines, key);
}

void CTransformationGroupBase::GetSortCode(CStringArray& lines, const CString& key) const {
  (void)lines;
  (void)key;
}

void CTransformationGroupBase::GetDeclarations(CStringArray& lines, const CString& key) const {
  (void)lines;
  (void)key;
}

std::unique_ptr<CTransformationGroupBase> CTransformationGroupBase::Create(int type) {
  switch (type) {
    case kTransformReplace: return std::make_unique<CTransformationGroupReplace>();
    case kTransformConvertToDate: return std::make_unique<CTransformationGroupConvertToDate>();
    case kTransformMapping: return std::make_unique<CTransformationGroupOneToOneMapping>();
    case kTransformExtractOrRemove: return std::make_unique<CTransformationGroupExtractOrRemove>();
    case kTransformConvertToNumber: return std::make_unique<CTransformationGroupConvertToNumber>();
    case kTransformRanges: return std::make_unique<CTransformationGroupRanges>();
    case kTransformCustom: return std::make_unique<CTransformationGroupCustom>();
    default: return nullptr;
  }
}

// QuotedLiteral would also quote the empty runs around a control character ("" & vbTab & "");
// the generated scripts leave them out.
CString ScriptStringLiteral(const CString& text) {
  CString result;
  CString run;  // characters since the last control character
  auto join = [&](const CString& piece) {
    if (!result.IsEmpty()) result += u" & ";
    result += piece;
  };
  for (int pos = 0; pos < text.GetLength(); ++pos) {
    if (const char16_t* constant = pelmaris::core::ScriptControlConstant(text, pos)) {
      if (!run.IsEmpty()) join(pelmaris::core::QuotedLiteral(run));
      run.Empty();
      join(constant);
      continue;
    }
    run += text[pos];
  }
  if (!run.IsEmpty() || result.IsEmpty()) join(pelmaris::core::QuotedLiteral(run));
  return result;
}

CString ScriptComparisonMode(bool match_case) {
  return match_case ? CString(u"vbBinaryCompare") : CString(u"vbTextCompare");
}
