#pragma once
// How the wizard cuts file text into lines and lines into fields. Fields are cut as the text
// provider reads them, so a preview never shows a column the build will not find.
#include <vector>

#include "platform/core/cstring.h"

// Appends the lines of text read up to an LF (without it), so that lines end at CR LF, LF or a
// lone CR: a CR at the end belongs to the line end, a CR inside ends a line of its own. Appends
// at least one line (an empty text is an empty line) and stops once lines holds max_lines.
void AppendTextLines(const CString& text, std::vector<CString>& lines, size_t max_lines);

// The pieces of line between delimiters. With a one-character qualifier a piece opened by it
// runs to its closing qualifier, delimiters inside are kept and a doubled qualifier inside is
// one; the piece keeps its outer qualifiers (RemoveQualifier takes them off).
std::vector<CString> SplitDelimitedLine(const CString& line, char16_t delimiter, const CString& qualifier);

// Removes qualifier from the start of text, then from the end of what is left; an empty
// qualifier leaves text unchanged.
CString RemoveQualifier(const CString& text, const CString& qualifier);
