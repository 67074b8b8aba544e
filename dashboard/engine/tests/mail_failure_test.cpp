// What a mail run that stopped says, by where its script stopped.
#include <gtest/gtest.h>

#include "dashboard/engine/MailScript.h"

namespace {

TEST(MailFailure, ReportsByWhereTheScriptStopped) {
  const std::vector<MailSend> three = {{40, u"a@y.test"}, {42, u"b\r\n@y.test"}, {44, u"c@y.test"}};
  const struct {
    const char* what;
    const char16_t* type;
    std::vector<MailSend> sends;
    int line;
    const char* text;
  } cases[] = {
      {"one mail", u"sendemail", {{30, u"a@y.test; b@y.test"}}, 30, "The mail could not be sent: R"},
      {"the first of three, before its send", u"sendemail", three, 12,
       "The mail could not be sent to \"a@y.test\": R\r\nAlready sent to: none\r\nNot tried: \"b\\r\\n@y.test\", \"c@y.test\""},
      {"the last of three", u"sendemail", three, 44,
       "The mail could not be sent to \"c@y.test\": R\r\nAlready sent to: \"a@y.test\", \"b\\r\\n@y.test\"\r\nNot tried: none"},
      {"a post, at its attachment", u"blogger", three, 41,
       "The report \"b\\r\\n@y.test\" could not be posted: R\r\nAlready posted: \"a@y.test\"\r\nNot tried: \"c@y.test\""},
      {"where is not known", u"sendemail", three, 0,
       "The mailing stopped: R\r\nWhich of these went out is not known: \"a@y.test\", \"b\\r\\n@y.test\", \"c@y.test\""},
  };
  for (const auto& c : cases) {
    TaskMap task;
    task.SetAt(u"typetask", c.type);
    EXPECT_EQ(MailFailureText(task, c.sends, c.line, u"R").ToUtf8(), c.text) << c.what;
  }
}

}  // namespace
