/*
 * Finds bracketed tags in a template and replaces tags in texts. The constructor only records the
 * tags, in the order they begin, and leaves the text as it is; replacing works separately on a
 * caller's string. All replacing functions end up in ReplaceFrom, which goes on behind each value
 * it puts in and so does not search that value again.
 */
#include "dashboard/engine/HtmlTemplate.h"

#include "platform/core/text_escape.h"

const char16_t kGroupTagStart[] = u"[pelmarisgroup:";
const char16_t kColorTagStart[] = u"[pelmariscolor:";
const char16_t kTextTagStart[] = u"[pelmaristext:";
const char16_t kVariableTagStart[] = u"[pelmarisvariable:";
const char16_t kReportTag[] = u"[pelmarisreport]";

namespace {

struct Prefix {
  const char16_t* text;
  int kind;
};
// Tried in this order at each position.
constexpr Prefix kPrefixes[] = {{kGroupTagStart, kTagGroup}, {kColorTagStart, kTagColor}, {kTextTagStart, kTagText}};

}  // namespace

CHtmlTemplate::CHtmlTemplate(const CString& text) : m_strText(text) {
  const int length = text.GetLength();
  for (int pos = 0; pos < length; ++pos) {
    for (const Prefix& prefix : kPrefixes) {
      const CString start(prefix.text);
      const int prefix_length = start.GetLength();
      if (pos >= length - prefix_length) continue;
      if (text.Mid(pos, prefix_length).CompareNoCase(start) != 0) continue;
      // The first "]" ends the tag, even one that belongs to a tag in its default; the scan still
      // goes on at pos + 1, so the inner tag is recorded as well.
      const int close = text.Find(u']', pos + prefix_length);
      if (close < 0) continue;
      const CString inner = text.Mid(pos + prefix_length, close - pos - prefix_length);
      const int bar = inner.Find(u'|');
      // "bg|#FFFFFF" gives the name "bg" and the default "#FFFFFF"; with the bar in front, the
      // whole text is the name.
      if (bar > 0) {
        m_arrTags.Add(std::make_unique<CTag>(prefix.kind, inner.Left(bar), inner.Mid(bar + 1)));
      } else {
        m_arrTags.Add(std::make_unique<CTag>(prefix.kind, inner, CString()));
      }
      break;
    }
  }
}

namespace {

// Replaces every occurrence of what from position start on (where one occurs); returns the end
// of the value put in at start, where the search for the next tag goes on.
int ReplaceFrom(CString& text, const CString& what, const CString& value, int start) {
  int found = text.Find(what, start);
  while (found >= 0) {
    text = text.Left(found) + value + text.Mid(found + what.GetLength());
    found = text.Find(what, found + value.GetLength());
  }
  return start + value.GetLength();
}

}  // namespace

void ReplaceAll(CString& text, const CString& what, const CString& value) { ReplaceFrom(text, what, value, 0); }

void ReplaceTemplateTag(CString& text, const CString& tag_start, const CString& value) {
  ReplaceAll(text, tag_start + u"]", value);
  const CString with_default = tag_start + u"|";
  int search = 0;
  while (true) {
    const int found = text.Find(with_default, search);
    if (found < 0) return;
    const int close = text.Find(u']', found + with_default.GetLength());
    if (close < 0) return;
    const CString whole = text.Mid(found, close - found + 1);
    // Equal tags further on go in the same step; one with another default is met in a later round.
    // Going on behind the value keeps a value that holds the tag itself from looping forever.
    search = ReplaceFrom(text, whole, value, found);
  }
}

void ReplaceVariableTags(CString& text, const VariableMap& variables) {
  // A value that holds the tag of a variable later in the map is filled in when that one's turn
  // comes; the tag of an earlier one stays.
  for (const auto& [name, value] : variables) ReplaceAll(text, CString(kVariableTagStart) + name + u"]", value);
}

CString WithVariables(CString text, const VariableMap& variables) {
  ReplaceVariableTags(text, variables);
  return text;
}

void ReplaceVariableTagsInPage(CString& text, const VariableMap& variables) {
  for (const auto& [name, value] : variables) {
    ReplaceAll(text, CString(kVariableTagStart) + name + u"]", pelmaris::core::HtmlEscape(value));
  }
}
