#pragma once
#include <memory>

#include "platform/core/collections.h"
#include "platform/core/text_escape.h"

class CArchive;
class CScriptDeclarations;

// Type ids of the steps, as saved in project files.
inline constexpr int kTransformReplace = 1;
inline constexpr int kTransformConvertToDate = 2;
inline constexpr int kTransformMapping = 3;
inline constexpr int kTransformExtractOrRemove = 4;
inline constexpr int kTransformConvertToNumber = 5;
inline constexpr int kTransformRanges = 6;
inline constexpr int kTransformCustom = 7;

// One step of a transformed field's chain. The code operations append VBScript lines that
// work on the variable a of the field's function; key names the field's script objects.
class CTransformationGroupBase {
 public:
  virtual ~CTransformationGroupBase() = default;

  virtual void Serialize(CArchive& ar) { (void)ar; }
  virtual int GetType() const { return 0; }
  virtual CString GetDescription() const { return {}; }
  virtual std::unique_ptr<CTransformationGroupBase> Clone() const;
  virtual void GetCode(CStringArray& lines, const CString& key) const;
  // GetCode within a function whose names declarations keeps: a step that needs a variable
  // of its own declares it there, so that steps of one function share it.
  virtual void GetFunctionCode(CStringArray& lines, const CString& key, CScriptDeclarations& declarations) const;
  virtual void GetSortCode(CStringArray& lines, const CString& key) const;
  virtual void GetDeclarations(CStringArray& lines, const CString& key) const;

  // A new default step of a type id; null outside 1 to 7.
  static std::unique_ptr<CTransformationGroupBase> Create(int type);
};

// A VBScript string expression for text: quotes doubled, and CR, LF and TAB written as
// vbCr / vbLf / vbCrLf / vbTab pieces joined with &, since a literal cannot hold them.
CString ScriptStringLiteral(const CString& text);
// "vbBinaryCompare" when case matters, else "vbTextCompare".
CString ScriptComparisonMode(bool match_case);
