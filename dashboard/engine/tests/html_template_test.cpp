#include <gtest/gtest.h>

#include "dashboard/engine/HtmlTemplate.h"
#include "dashboard/engine/tests/test_printers.h"

namespace {

struct ExpectedTag {
  int kind;
  const char16_t* name;
  const char16_t* default_value;
};

}  // namespace

TEST(HtmlTemplate, ParsesTagsIncludingNestedAndCapitalised) {
  struct Case {
    const char16_t* text;
    std::vector<ExpectedTag> tags;
  };
  const Case cases[] = {
      {u"<td bgcolor=[pelmariscolor:title color|#FFFFFF]>[pelmariscolor:title color]",
       {{kTagColor, u"title color", u"16777215"}, {kTagColor, u"title color", u""}}},
      {u"[pelmaristext:a|[pelmaristext:b|x]]", {{kTagText, u"a", u"[pelmaristext:b|x"}, {kTagText, u"b", u"x"}}},
      {u"[PelmarisText:Title|Sales]", {{kTagText, u"Title", u"Sales"}}},
      {u"[pelmarisgroup:main][pelmariscolor:c|#fff][pelmariscolor:d|red]",
       {{kTagGroup, u"main", u""}, {kTagColor, u"c", u"#fff"}, {kTagColor, u"d", u"red"}}},
      {u"[pelmariscolor:x|#FFC057]", {{kTagColor, u"x", u"5751039"}}},
      {u"[pelmariscolor:x|#zz12qq]", {{kTagColor, u"x", u"0"}}},
      {u"[pelmaristext:|def]", {{kTagText, u"|def", u""}}},
      {u"[pelmaristext:open and never closed", {}},
      {u"[pelmarisunknown:x] [pelmarisvariable:v] [pelmarisreport]", {}},
      {u"[pelmaristext:", {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(CString(test.text).ToUtf8());
    const CHtmlTemplate parsed(test.text);
    ASSERT_EQ(parsed.m_arrTags.GetSize(), static_cast<int>(test.tags.size()));
    for (int index = 0; index < parsed.m_arrTags.GetSize(); ++index) {
      EXPECT_EQ(parsed.m_arrTags[index]->m_nKind, test.tags[index].kind);
      EXPECT_EQ(parsed.m_arrTags[index]->m_strName, CString(test.tags[index].name));
      EXPECT_EQ(parsed.m_arrTags[index]->m_strDefault, CString(test.tags[index].default_value));
    }
  }
}

TEST(HtmlTemplate, ReplacesTagsWithAndWithoutDefaults) {
  struct Case {
    const char16_t* text;
    const char16_t* tag_start;
    const char16_t* value;
    const char16_t* result;
  };
  const Case cases[] = {
      {u"a[pelmariscolor:t|#FFFFFF]b[pelmariscolor:t]c", u"[pelmariscolor:t", u"#ff0000", u"a#ff0000b#ff0000c"},
      {u"[pelmaristext:t|one] [pelmaristext:t|two] [pelmaristext:t|one]", u"[pelmaristext:t", u"V", u"V V V"},
      {u"[PelmarisText:t|x] [pelmaristext:t]", u"[pelmaristext:t", u"V", u"[PelmarisText:t|x] V"},
      {u"[pelmaristext:t|no end", u"[pelmaristext:t", u"V", u"[pelmaristext:t|no end"},
      {u"[pelmaristext:t]", u"[pelmaristext:t", u"[pelmaristext:t|loop]", u"[pelmaristext:t|loop]"},
      {u"[pelmaristext:title|Sales]", u"[pelmaristext:title", u"Revenue", u"Revenue"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(CString(test.text).ToUtf8());
    CString text = test.text;
    ReplaceTemplateTag(text, test.tag_start, test.value);
    EXPECT_EQ(text, CString(test.result));
  }
}

TEST(HtmlTemplate, VariableTagsOfUnknownNamesStay) {
  VariableMap variables;
  variables.SetAt(u"month", u"2024-05");
  variables.SetAt(u"Month", u"other");
  CString text = u"sales_[pelmarisvariable:month] [pelmarisvariable:year] [pelmarisvariable:MONTH]";
  ReplaceVariableTags(text, variables);
  EXPECT_EQ(text, CString(u"sales_2024-05 [pelmarisvariable:year] [pelmarisvariable:MONTH]"));
}

// A table whose caption held a NUL goes into the page whole: nothing after the caption is
// lost, in the report's place, a tag's or a variable's.
TEST(HtmlTemplate, ValuesGoInWholeWithANul) {
  const CString nul(u'\0', 1);
  const CString table = u"<table><tr><td>Ko" + nul + u"\u0161ice</td><td>5</td></tr><tr><td>Praha</td></tr></table>";
  CString page = u"<body>[pelmarisreport] [pelmaristext:t|x] [pelmarisvariable:city]</body>";
  ReplaceAll(page, kReportTag, table);
  ReplaceTemplateTag(page, u"[pelmaristext:t", table);
  VariableMap variables;
  variables.SetAt(u"city", u"Ko" + nul + u"\u0161ice & Praha");
  ReplaceVariableTagsInPage(page, variables);
  EXPECT_EQ(page, u"<body>" + table + u" " + table + u" Ko\uFFFD\u0161ice &amp; Praha</body>");
}
