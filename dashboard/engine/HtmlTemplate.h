#pragma once
// HTML templates with tags in square brackets: "[pelmarisgroup:name]", "[pelmariscolor:name|#RRGGBB]",
// "[pelmaristext:name|default]", and the replacement of tags and variables in a text.
#include <memory>

#include "dashboard/engine/Tag.h"
#include "dashboard/engine/VariableMap.h"
#include "platform/core/collections.h"

extern const char16_t kGroupTagStart[];     // "[pelmarisgroup:"
extern const char16_t kColorTagStart[];     // "[pelmariscolor:"
extern const char16_t kTextTagStart[];      // "[pelmaristext:"
extern const char16_t kVariableTagStart[];  // "[pelmarisvariable:"
extern const char16_t kReportTag[];         // "[pelmarisreport]"

class CHtmlTemplate {
 public:
  // Parses at once; tags inside other tags' defaults are found too.
  explicit CHtmlTemplate(const CString& text);

  CString m_strText;
  COwningArray<CTag> m_arrTags;
};

// Replaces every what in text by value, the value whole even where it holds a NUL.
void ReplaceAll(CString& text, const CString& what, const CString& value);
// Replaces tag_start + "]" and every tag_start + "|...]" in text by value.
void ReplaceTemplateTag(CString& text, const CString& tag_start, const CString& value);
// Replaces "[pelmarisvariable:" + name + "]" for every variable, in the map's order.
void ReplaceVariableTags(CString& text, const VariableMap& variables);
// The same for a page: the values are HTML-escaped, since names and values from files are text.
void ReplaceVariableTagsInPage(CString& text, const VariableMap& variables);
// A copy of text with ReplaceVariableTags applied (values as they are, not escaped).
CString WithVariables(CString text, const VariableMap& variables);
