#pragma once
// Texts of the cube going into the browser's pages and export scripts.
#include <string>

#include "platform/core/cstring.h"

// A caption, value, name or path as page text: & < > " ' as entities.
CString HtmlText(const CString& text);
// The same, added to the end of a page's text.
void AppendHtmlText(std::u16string& page, const CString& text);
// A caption as the inside of a script string literal ("" for ", line breaks as pieces).
CString ScriptText(const CString& text);
// The same, added to the end of a script's text.
void AppendScriptText(std::u16string& script, const CString& text);
// The shortest decimal text that reads back as exactly the same double.
CString ExportNumberText(double value);
// The same, added to the end of a script's text.
void AppendExportNumberText(std::u16string& script, double value);
