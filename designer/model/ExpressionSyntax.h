#pragma once
// The syntax check of value expressions (the script host compiles them without running
// anything) and the small text rules the expression and name dialogs share.
#include "platform/core/cstring.h"

class CQuery;
class CTarnwickDoc;

// What the check needs of the dialog's edit control to put the caret on the error.
class CExpressionEditControl {
 public:
  virtual ~CExpressionEditControl() = default;
  // Character index of the start of a 0-based line.
  virtual int LineIndex(int line) const = 0;
  virtual void SetSel(int start, int end) = 0;
  virtual void SetFocus() = 0;
  virtual void ScrollCaret() = 0;
};

// True when the expression compiles or is blank; false without a query, or when it fails and
// no control was given. With a control, a failure selects the faulty character, shows
// message_template ("[[ln]]" and "[[col]]" filled in) with the host's text, and throws
// CUserException. A script host that cannot run counts as a failure, with a message.
bool CheckExpressionSyntax(CTarnwickDoc& doc, const CQuery* query, const CString& expression,
                           CExpressionEditControl* edit, const CString& message_template);
// Empty once blanks, tabs and CR LF pairs are removed.
bool IsBlankExpression(const CString& text);
// True when the expression, blanks and tabs removed, starts with "value=" in any case; a
// one-line expression that does not is its value and gets "value=" put before it.
bool AssignsValue(const CString& expression);
// The twelve characters names of dimensions, levels, properties and measures may not hold.
CString GetForbiddenNameCharacters();
