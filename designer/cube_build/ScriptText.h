#pragma once
// Pieces of generated VBScript text.
#include "platform/core/collections.h"

// text as it must stand between the quotation marks of a script string literal: quotation
// marks doubled, and CR, LF and TAB as pieces (" & vbCrLf & ") that close and reopen the
// literal, since a literal cannot hold them.
CString InLiteral(const CString& text);
// A name of the cube's definition as it stands in a script literal: between brackets, with
// "]" doubled so that no name can end the bracket early.
CString InBrackets(const CString& name);
// name fit for a column of a data file: control characters (a line break would split the
// schema line) become their code, as wide characters do.
CString DataColumnName(const CString& name);
// text for a comment line: line breaks become blanks so the comment cannot end early.
CString InComment(const CString& text);
// text for an HTML page: &, <, > and " as entities.
CString HtmlEscape(const CString& text);
// Drops names already declared by a "Dim" at the script's top level (a name declared twice
// in one scope stops the script before it runs); procedure bodies are their own scopes.
void RemoveRepeatedDeclarations(CStringArray& lines);
