/*
 * Checks what the user typed in a dialog and converts the number-format text. A failed check ends
 * in a message and false, so an OK handler can pass the answer straight on. CheckValueExpression
 * tests for blank text and then goes through CheckSyntaxAt; StoreNumberFormat reads the old text
 * with ReadNumberFormat before it decides whether to write.
 */
#include "designer/shell/DialogChecks.h"

#include "designer/sources/NoCaseList.h"
#include "platform/core/exceptions.h"
#include "platform/core/ui_services.h"

namespace {

bool Refuse(const CString& message) {
  AfxMessageBox(message);
  return false;
}

}  // namespace

CString ForbiddenCharactersMessage(const CString& header) {
  CString message = header;
  const CString forbidden = GetForbiddenNameCharacters();
  for (const char16_t ch : forbidden.Str()) message += CString(u"  ") + ch;
  return message;
}

// Only the first failure is shown. The name is trimmed before the tests, so " Name " can match a
// reserved word, and it stays trimmed in the caller's variable even when a test refuses it.
bool CheckName(CString& name, const CNameRules& rules) {
  name.Trim();
  const bool reserved = !rules.reservedWord.IsEmpty() && name.CompareNoCase(rules.reservedWord) == 0;
  if (rules.reservedBeforeEmpty && reserved) return Refuse(rules.reservedMessage);
  if (name.IsEmpty()) return Refuse(u"Name is empty.");
  if (!rules.reservedBeforeEmpty && reserved) return Refuse(rules.reservedMessage);
  if (rules.isDuplicate && rules.isDuplicate(name)) return Refuse(rules.duplicateMessage);
  if (!rules.forbiddenHeader.IsEmpty() && name.FindOneOf(GetForbiddenNameCharacters()) >= 0) {
    return Refuse(ForbiddenCharactersMessage(rules.forbiddenHeader));
  }
  return true;
}

bool CheckSyntaxAt(CTarnwickDoc& doc, const CString& expression, CExpressionEditControl& edit,
                   const CString& pattern) {
  try {
    return CheckExpressionSyntax(doc, doc.GetCurrentQuery(), expression, &edit, pattern);
  } catch (const CUserException&) {
    return false;  // the check has told the user and placed the caret
  }
}

bool CheckValueExpression(CTarnwickDoc& doc, const CString& expression, CExpressionEditControl& edit,
                          const CString& emptyMessage, const CString& pattern) {
  if (IsBlankExpression(expression)) return Refuse(emptyMessage);
  return CheckSyntaxAt(doc, expression, edit, pattern);
}

void ReadNumberFormat(const CString& format, CString& digits, int& thousandsSeparator) {
  if (format.GetLength() <= 3 || format.Left(3) != u"#!#") return;
  // In "#!#2#y" the search from 3 ends at 4, so digits becomes "2" and the character at 5 sets the
  // separator. Anything but "y" there, or nothing, reads as 0.
  const int end = format.Find(u'#', 3);
  if (end < 0) return;
  digits = format.Mid(3, end - 3);
  thousandsSeparator = format.Mid(end + 1, 1) == u"y" ? 1 : 0;
}

CString WriteNumberFormat(const CString& digits, int thousandsSeparator) {
  return u"#!#" + digits + u"#" + (thousandsSeparator ? u"y" : u"n");
}

void StoreNumberFormat(CString& format, const CString& digits, int thousandsSeparator) {
  // Preset because ReadNumberFormat leaves both untouched for text of another form; storing 2
  // digits with a separator over such a text therefore changes nothing.
  CString stored_digits = kDefaultFormatDigits;
  int stored_separator = kDefaultThousandsSeparator;
  ReadNumberFormat(format, stored_digits, stored_separator);
  if (digits == stored_digits && (thousandsSeparator != 0) == (stored_separator != 0)) return;
  format = WriteNumberFormat(digits, thousandsSeparator);
}

int FindItemBeginningWith(const std::vector<CString>& items, const CString& text) {
  if (text.IsEmpty() || items.empty()) return -1;
  const int count = static_cast<int>(items.size());
  // Three items are tried in the order 1, 2, 0; a single item gives 1 % 1 = 0 and is still tried.
  for (int step = 1; step <= count; ++step) {
    const int item_idx = step % count;
    if (StartsWithNoCase(items[item_idx], text)) return item_idx;
  }
  return -1;
}

int FindFirstItemBeginningWith(const std::vector<CString>& items, const CString& text) {
  if (text.IsEmpty()) return -1;
  return FindByPrefix(items, text);
}
