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

CString ScriptStringLiteral(const CString& text) {
  CString result;
  CString piece;
  bool open_piece = false;  // piece holds characters of a quoted run
  auto flush = [&]() {
    if (!open_piece) return;
    if (!result.IsEmpty()) result += u" & ";
    result += u"\"" + piece + u"\"";
    piece.Empty();
    open_piece = false;
  };
  auto add_constant = [&](const char16_t* name) {
    flush();
    if (!result.IsEmpty()) result += u" & ";
    result += name;
  };
  for (int pos = 0; pos < text.GetLength(); ++pos) {
    if (const char16_t* constant = ScriptControlConstant(text, pos)) {
      add_constant(constant);
      continue;
    }
    piece += text[pos];
    if (text[pos] == u'"') piece += text[pos];
    open_piece = true;
  }
  flush();
  return result.IsEmpty() ? CString(u"\"\"") : result;
}


CString ScriptComparisonMode(bool match_case) {
  return match_case ? CString(u"vbBinaryCompare") : CString(u"vbTextCompare");
}
