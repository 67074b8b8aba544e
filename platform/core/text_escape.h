#pragma once
// Texts from models, files and data going into generated VBScript, HTML and menu labels, where
// a quote, a line break, a "<" or an "&" must not change what it stands in.
#include "platform/core/cstring.h"

namespace pelmaris::core {

// The VBScript constant for the line break or tab at text[pos], or null for another
// character; a CR LF pair is one vbCrLf and leaves pos on its LF.
const char16_t* ScriptControlConstant(const CString& text, int& pos);
// text as it must stand between the quotation marks of a script string literal: quotation
// marks doubled, and CR, LF and TAB as pieces (" & vbCrLf & ") that close and reopen the
// literal, since a literal cannot hold them.
CString InLiteral(const CString& text);
// text as a whole script string literal, quotation marks included.
CString QuotedLiteral(const CString& text);
// "&", "<", ">" and '"' as entities; control characters but CR, LF and TAB as U+FFFD, so
// that a NUL from a source never ends a page early.
CString HtmlEscape(const CString& text);
// Each NUL as U+FFFD: for text that goes on as a C string (the clipboard, a toolkit label).
CString WithoutNul(const CString& text);
// text as a menu label shows it: "&" doubled, since a single one marks the access key.
CString MenuText(const CString& text);
// A value for one line of a log: CR, LF and TAB as \r, \n and \t, other control characters
// (ESC and the one-byte CSI of terminal escapes among them) as \xHH, and the Unicode line and
// paragraph separators as \u2028 and \u2029, so a value can neither start lines of its own nor
// drive the terminal that shows the log.
CString LogValue(const CString& text);
// Whether the text holds a character that LogValue escapes: a control character (C0, DEL, C1)
// or a Unicode line or paragraph separator. None of them may reach a line of a crontab, a file
// name or a config line of another program.
bool HasControlCharacter(const CString& text);

}  // namespace pelmaris::core
