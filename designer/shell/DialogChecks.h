#pragma once
// Checks and small rules the model-editing dialogs share: names, value expressions, the
// number-format text, and selecting a list item by the beginning of its text.
#include <functional>
#include <vector>

#include "designer/model/TarnwickDoc.h"
#include "designer/shell/DialogEdit.h"

struct CNameRules {
  CString reservedWord;              // empty: none
  CString reservedMessage;
  bool reservedBeforeEmpty = false;  // the dimension dialog tests its word first
  std::function<bool(const CString& name)> isDuplicate;
  CString duplicateMessage;
  CString forbiddenHeader;           // empty: no character check; ends with a line break
};

// Trims name in place and checks it; a failure shows its message and answers false.
bool CheckName(CString& name, const CNameRules& rules);
// The header followed by two blanks and each forbidden character.
CString ForbiddenCharactersMessage(const CString& header);

// Blank check, then the syntax check on the current query with the caret put at an error.
// A failure has been shown when this answers false.
bool CheckValueExpression(CTarnwickDoc& doc, const CString& expression, CExpressionEditControl& edit,
                          const CString& emptyMessage, const CString& pattern);
// The syntax check alone (the checking modes); false when it failed.
bool CheckSyntaxAt(CTarnwickDoc& doc, const CString& expression, CExpressionEditControl& edit,
                   const CString& pattern);

// "#!#" + digits + "#" + "y"/"n": read into the two format members (kept when the text has
// another form) and written back.
void ReadNumberFormat(const CString& format, CString& digits, int& thousandsSeparator);
CString WriteNumberFormat(const CString& digits, int thousandsSeparator);
// Writes the two format members into a stored format text, which keeps its own form while they
// still say what it reads as: OK on an untouched dialog must not turn "" into "#!#2#y".
void StoreNumberFormat(CString& format, const CString& digits, int thousandsSeparator);
// What the format members hold before a stored text is read into them.
inline constexpr const char16_t* kDefaultFormatDigits = u"2";
inline constexpr int kDefaultThousandsSeparator = 1;

// The index of the first item that begins with text ignoring case, searching from the
// second item on and then the first; -1 when none (or text is empty).
int FindItemBeginningWith(const std::vector<CString>& items, const CString& text);
// The same from the first item on (the value type list).
int FindFirstItemBeginningWith(const std::vector<CString>& items, const CString& text);
