#include <gtest/gtest.h>

#include "platform/mail/curl_library.h"
#include "platform/mail/html_text.h"
#include "platform/mail/mail_address.h"
#include "platform/mail/mail_header.h"
#include "platform/mail/mail_message.h"
#include "platform/mail/smtp_client.h"

namespace pelmaris::mail {
namespace {

TEST(MailMessage, HeaderTextsNeverStartANewHeader) {
  MailMessage message;
  message.from = "Sales <s@x.test>";
  message.to = "a@y.test\n";
  message.subject = "Q1\r\nX-Injected: 1";
  message.html_body = "<p>Hi</p>";
  const std::string mime = WriteMime(message, "seed");
  EXPECT_EQ(mime.find("\r\nX-Injected"), std::string::npos);
  EXPECT_NE(mime.find("Subject: =?UTF-8?B?UTENClgtSW5qZWN0ZWQ6?= 1\r\n"), std::string::npos) << mime;
  // A line break in a sender starts a new line: refused.
  message.from = "Sales <s@x.test>\r\nBcc: victim@y.test";
  EXPECT_THROW(WriteMime(message, "seed"), MailError);
}

// Every message carries a Message-ID; one sent to blind copies alone still has a To header.
TEST(MailMessage, MessageIdAndToHeaderForBlindCopies) {
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    const char* cc;
    const char* to_header;
    const char* id_domain;
  } cases[] = {
      {"blind copies only", "Sales <s@x.test>", "", "", "To: undisclosed-recipients:;\r\n", "@x.test>"},
      {"with To", "s@x.test", "b@y.test", "", "To: b@y.test\r\n", "@x.test>"},
      {"with Cc only", "s@x.test", "", "c@z.test", "Cc: c@z.test\r\n", "@x.test>"},
      {"sender without a fit domain", "s@[127.0.0.1]", "b@y.test", "", "To: b@y.test\r\n", "@localhost>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MailMessage message;
    message.from = c.from;
    message.to = c.to;
    message.cc = c.cc;
    message.bcc = "d@w.test";
    message.text_body = "Hi";
    const std::string mime = WriteMime(message, "12345");
    EXPECT_NE(mime.find(c.to_header), std::string::npos) << mime;
    EXPECT_EQ(mime.find("d@w.test"), std::string::npos) << mime;
    const std::size_t id = mime.find("\r\nMessage-ID: <");
    ASSERT_NE(id, std::string::npos) << mime;
    const std::size_t end = mime.find("\r\n", id + 2);
    const std::string value = mime.substr(id + 15, end - id - 15);
    EXPECT_NE(value.find("12345" + std::string(c.id_domain)), std::string::npos) << value;
    EXPECT_EQ(value.back(), '>');
  }
}


TEST(MailMessage, RelatedPartsNestInsideMixedWhenThereAreAttachments) {
  MailMessage message;
  message.from = "a@x.test";
  message.to = "b@y.test";
  message.html_body = "<img src=\"c.png\">";
  message.related.push_back({"PNGDATA", "image/png", "c.png", "c.png", ""});
  message.attachments.push_back({"x", "text/plain", "", "", "notes.txt"});
  const std::string mime = WriteMime(message, "seed");
  const auto mixed = mime.find("multipart/mixed");
  const auto related = mime.find("multipart/related");
  ASSERT_NE(mixed, std::string::npos);
  ASSERT_NE(related, std::string::npos);
  EXPECT_LT(mixed, related);
  EXPECT_NE(mime.find("Content-ID: <c.png>\r\nContent-Location: c.png\r\n"), std::string::npos);
  EXPECT_NE(mime.find("filename=\"notes.txt\""), std::string::npos);
  EXPECT_NE(mime.find("UE5HREFUQQ=="), std::string::npos);
  // Without attachments the top level is the related part.
  message.attachments.clear();
  EXPECT_EQ(WriteMime(message, "seed").find("multipart/mixed"), std::string::npos);
}

// A mail reader without HTML shows the text part: it must hold the page's words and figures.
TEST(MailMessage, HtmlBodyTextTable) {
  const struct {
    const char* what;
    const char* html;
    const char* text;
  } cases[] = {
      {"table rows and cells",
       "<h2>Sales</h2>\r\n<table class=\"t\">\r\n<tr><th>Store</th><th>Sum</th></tr>\r\n<tr ><td >Ko\xC5\xA1ice</td>\r\n"
       "<td align=right>41&nbsp;700,55</td></tr><tr><td></td><td>7</td></tr></table><p>Done</p>",
       "Sales\r\n\r\nStore | Sum\r\nKo\xC5\xA1ice | 41\xC2\xA0" "700,55\r\n | 7\r\n\r\nDone\r\n"},
      {"entities", "<p>A &amp; B &lt;1&gt; &quot;x&quot; &#233;&#xE9;&eacute; &euro; &bogus; & 5 &#0;</p>",
       "A & B <1> \"x\" \xC3\xA9\xC3\xA9\xC3\xA9 \xE2\x82\xAC &bogus; & 5 \xEF\xBF\xBD\r\n"},
      {"scripts, styles, title and comments drop",
       "<html><head><title>Page</title><style>td{color:red}</style></head><body><SCRIPT>var a = '<p>x</p>';</SCRIPT>"
       "<!-- <p>hidden</p> -->Shown<br>next</body></html>",
       "Shown\r\nnext\r\n"},
      {"pictures by alternative text or file name",
       "<div>Chart <img border=0 src=\"Sales%20Q1.png\"></div><div><img alt='Pie &amp; more' src=x.png></div><img src=\"cid:c1\">",
       "Chart [Sales Q1.png]\r\n[Pie & more]\r\n[c1]\r\n"},
      {"a lone < and white space", "a < b\r\n\t  c", "a < b c\r\n"},
      {"empty", "<p> </p>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlToText(c.html), c.text) << c.what;
}

// The text part stands beside the HTML inside the related part the pictures need.
TEST(MailMessage, HtmlBodyGoesWithItsTextInsideRelated) {
  MailMessage message;
  message.from = "a@x.test";
  message.to = "b@y.test";
  message.html_body = "<table><tr><td>Total</td><td>12</td></tr></table><img src=\"c.png\">";
  message.related.push_back({"PNGDATA", "image/png", "c.png", "c.png", ""});
  const std::string mime = WriteMime(message, "seed");
  const auto related = mime.find("Content-Type: multipart/related; boundary=\"----=_Part_1_seed\";\r\n type=\"multipart/alternative\"");
  const auto alternative = mime.find("Content-Type: multipart/alternative; boundary=\"----=_Part_2_seed\"");
  const auto plain = mime.find("Content-Type: text/plain; charset=utf-8");
  const auto html = mime.find("Content-Type: text/html; charset=utf-8");
  const auto end = mime.find("------=_Part_2_seed--");
  const auto picture = mime.find("Content-ID: <c.png>");
  ASSERT_NE(related, std::string::npos) << mime;
  EXPECT_TRUE(related < alternative && alternative < plain && plain < html && html < end && end < picture) << mime;
  EXPECT_NE(mime.find(Base64Encode("Total | 12\r\n\r\n[c.png]\r\n")), std::string::npos) << mime;
  // A text body of its own wins; without HTML it is the body alone.
  message.text_body = "Own text";
  EXPECT_NE(WriteMime(message, "seed").find(Base64Encode("Own text")), std::string::npos);
  message.html_body.clear();
  message.related.clear();
  EXPECT_EQ(WriteMime(message, "seed").find("multipart/"), std::string::npos);
}

TEST(MailMessage, InternationalAddressesTable) {
  const struct {
    const char* address;
    const char* ascii;  // null: refused
    bool non_ascii_local;
  } cases[] = {
      {"j\xC3\xBCrgen@ex\xC3\xA4mple.test", "j\xC3\xBCrgen@xn--exmple-cua.test", true},
      {"a@ex\xC3\xA4mple.test", "a@xn--exmple-cua.test", false},
      {"a@EXAMPLE.test", "a@EXAMPLE.test", false},
      {"a@Ex\xC3\x84mple.test", "a@xn--exmple-cua.test", false},
      {"a@ex\xE2\x98\x83mple.test", nullptr, false},
      {"no-domain", "no-domain", false},
  };
  for (const auto& c : cases) {
    std::string reason;
    const auto ascii = WithAsciiDomain(c.address, &reason);
    EXPECT_EQ(ascii.value_or("refused: " + reason), c.ascii ? c.ascii : "refused: " + reason) << c.address;
    EXPECT_NE(ascii.value_or(reason), "") << c.address;
    EXPECT_EQ(HasNonAsciiLocalPart(c.address), c.non_ascii_local) << c.address;
  }
  EXPECT_EQ(AddressHeader("To", ParseAddressList("J\xC3\xBCrgen M\xC3\xBCller <j\xC3\xBCrgen@ex\xC3\xA4mple.test>, a@ex\xC3\xA4mple.test", "To")),
            "To: =?UTF-8?B?SsO8cmdlbiBNw7xsbGVy?= <j\xC3\xBCrgen@xn--exmple-cua.test>,\r\n a@xn--exmple-cua.test\r\n");
}

TEST(MailMessage, Base64Table) {
  const std::pair<const char*, const char*> cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}};
  for (const auto& [in, out] : cases) EXPECT_EQ(Base64Encode(in), out) << in;
}

TEST(SmtpClient, ImplicitTlsOnlyOnPort465) {
  const struct {
    int port;
    bool ssl;
    const char* url;
  } cases[] = {{465, true, "smtps://mx.test:465"}, {25, true, "smtp://mx.test:25"}, {465, false, "smtp://mx.test:465"}, {2525, false, "smtp://mx.test:2525"}};
  for (const auto& c : cases) {
    SmtpSettings settings;
    settings.server = "mx.test";
    settings.port = c.port;
    settings.use_ssl = c.ssl;
    EXPECT_EQ(SmtpUrl(settings), c.url);
  }
}

TEST(SmtpClient, BadServerOrPortFailsBeforeConnecting) {
  MailMessage message;
  message.from = "a@x.test";
  message.to = "b@y.test";
  for (const auto& [server, port] : std::vector<std::pair<std::string, int>>{{"", 25}, {"a/b", 25}, {"a b", 25}, {"mx.test", 0}, {"mx.test", 70000}}) {
    SmtpSettings settings;
    settings.server = server;
    settings.port = port;
    EXPECT_THROW(SendMail(settings, message), MailError) << server << ":" << port;
  }
}

TEST(SmtpClient, AMissingMailLibraryIsNamed) {
  try {
    CurlLibrary library("libcurl-missing.so.4");
    FAIL() << "loaded a library that does not exist";
  } catch (const MailError& error) {
    EXPECT_NE(std::string(error.what()).find("The mail library libcurl-missing.so.4 could not be loaded"), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace pelmaris::mail
