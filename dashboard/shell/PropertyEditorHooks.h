#pragma once
// The dialogs behind the MDX and HTML template buttons of the property grid. The editors are
// connected at start-up; until then the buttons do nothing.
#include <functional>

#include "platform/core/cstring.h"

// Edits the query of a cube; true when the query text should be taken (it may be unchanged).
using MdxEditorHook = std::function<bool(const CString& cube_path, CString& query)>;
// Edits a template text; true when the text should be taken.
using HtmlEditorHook = std::function<bool(CString& template_text)>;

void SetMdxEditorHook(MdxEditorHook hook);
void SetHtmlEditorHook(HtmlEditorHook hook);
// False without an editor.
bool RunMdxEditor(const CString& cube_path, CString& query);
bool RunHtmlEditor(CString& template_text);
