#pragma once
// Pieces of generated VBScript text.
#include "platform/core/collections.h"
#include "platform/core/text_escape.h"

using pelmaris::core::HtmlEscape;
using pelmaris::core::InLiteral;

// A name of the cube's definition as it stands in a script literal: between brackets, with
// "]" doubled so that no name can end the bracket early.
CString InBrackets(const CString& name);
// name fit for a column of a data file: control characters (a line break would split the
// schema line) and quotation marks (which close the schema line's name) become their code.
CString DataColumnName(const CString& name);
// text for a comment line: line breaks become blanks so the comment cannot end early.
CString InComment(const CString& text);
