#pragma once
// Texts from data going into the generated pages.
#include "platform/core/cstring.h"

// "&", "<", ">" and '"' as entities.
CString HtmlEscape(const CString& text);
