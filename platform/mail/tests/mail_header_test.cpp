// Header text, addresses and folding for any input.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <regex>

#include "platform/mail/mail_error.h"
#include "platform/mail/mail_header.h"

namespace pelmaris::mail {
namespace {

// The longest line and the longest encoded word of a header, and whether a control character
// stands in it anywhere but in its line ends.
struct Shape {
  std::size_t line = 0;
  std::size_t word = 0;
  bool control = false;
};

Shape ShapeOf(const std::string& header) {
  Shape shape;
  std::size_t start = 0;
  for (std::size_t end; (end = header.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = header.substr(start, end - start);
    shape.line = std::max(shape.line, line.size());
    shape.control = shape.control || std::any_of(line.begin(), line.end(), [](char c) {
                      return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
                    });
  }
  EXPECT_EQ(start, header.size()) << "ends in CR LF";
  static const std::regex kWord("=\\?[^?]*\\?B\\?[^?]*\\?=");
  for (auto it = std::sregex_iterator(header.begin(), header.end(), kWord); it != std::sregex_iterator(); ++it) {
    shape.word = std::max<std::size_t>(shape.word, it->length());
  }
  return shape;
}

TEST(MailHeader, AnyTextIsEncodedInShortWords) {
  const struct {
    const char* what;
    std::string text;
    const char* encoded;  // null: only the shape is checked
  } cases[] = {
      {"plain", "Plain subject", "Plain subject"},
      {"letters outside ASCII", "Gr\xC3\xB6\xC3\x9F" "e", "=?UTF-8?B?R3LDtsOfZQ==?="},
      {"plain words stay beside encoded ones", "Q1 Gr\xC3\xB6\xC3\x9F" "e  total", "Q1 =?UTF-8?B?R3LDtsOfZQ==?=  total"},
      {"control characters", std::string("a\0b\x1B\x0B\x7F", 6), "=?UTF-8?B?YQBiGwt/?="},
      {"line breaks and tabs travel encoded", "a\r\nb\tc", "=?UTF-8?B?YQ0KYglj?="},
      {"text that looks encoded", "=?UTF-8?B?QQ==?=", "=?UTF-8?B?PT9VVEYtOD9CP1FRPT0/PQ==?="},
      {"bytes that are no UTF-8", "\xFF\xC3", "=?UTF-8?B?77+977+9?="},
      {"a long run of continuation bytes", std::string(300, '\x80'), nullptr},
      {"a surrogate and an overlong form", "\xED\xA0\x80\xC0\xAF", nullptr},
      {"1,200 letters outside ASCII", [] {
         std::string text;
         for (int i = 0; i < 600; ++i) text += "\xC3\xA9";
         return text;
       }(), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string header = TextHeader("Subject", c.text);
    if (c.encoded) {
      EXPECT_EQ(header, "Subject: " + std::string(c.encoded) + "\r\n");
    }
    const Shape shape = ShapeOf(header);
    EXPECT_LE(shape.line, 77u);
    EXPECT_LE(shape.word, 75u);
    EXPECT_FALSE(shape.control);
  }
}

// Random bytes, blanks and quotes among them: every header comes out whole (no line over 998,
// no long encoded word, no control character), and every list is read or refused by name.
TEST(MailHeader, RandomBytesAlwaysComeOutInShape) {
  std::mt19937 random(83);
  static constexpr char kAlphabet[] = "\0\x01\x1B\x7F\x80\xBF\xC3\xE2\xF0\xFF \t\r\n\"\\<>(),;@=?ab";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 300, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    SCOPED_TRACE(VisibleText(text));
    for (const std::string& header : {TextHeader("Subject", text), AddressHeader("To", {{text, "a@y.test"}}),
                                      PlainHeader("X", "x" + FileNameParameter("name", text))}) {
      const Shape shape = ShapeOf(header);
      EXPECT_LE(shape.line, 998u) << header;
      EXPECT_LE(shape.word, 75u);
      EXPECT_FALSE(shape.control) << header;
    }
    try {
      for (const Mailbox& box : ParseAddressList(text, "To")) {
        EXPECT_EQ(std::count_if(box.address.begin(), box.address.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }), 0);
      }
    } catch (const MailError& error) {
      EXPECT_EQ(std::string(error.what()).rfind("The To field holds ", 0), 0u) << error.what();
    }
  }
}

TEST(MailHeader, FoldedUnder78WhereABlankAllowsAndNeverOver998) {
  std::string words;
  while (words.size() < 1200) words += "Sales figures for region " + std::to_string(words.size()) + " ";
  std::vector<Mailbox> sixty;
  for (int i = 0; i < 60; ++i) sixty.push_back({"Reader " + std::to_string(i) + ", Sales", "r" + std::to_string(i) + "@y.test"});
  const struct {
    const char* what;
    std::string header;
    std::size_t longest;
  } cases[] = {
      {"a subject of 1,200 characters in words", TextHeader("Subject", words), 77},
      {"a word of 1,200 characters", TextHeader("Subject", std::string(1200, 'x')), 77},
      {"a word of 800 characters stays whole", TextHeader("Subject", "a " + std::string(800, 'x')), 801},
      {"1,200 letters outside ASCII", TextHeader("Subject", std::string(1200 / 3 * 3, 'x').replace(0, 600, 600, '\xC3')), 77},
      {"60 named recipients", AddressHeader("To", sixty), 77},
      {"a quoted name of 300 characters in words", AddressHeader("From", {{[] {
                                                                           std::string name;
                                                                           for (int i = 0; i < 30; ++i) name += "Abcdefgh, ";
                                                                           return name;
                                                                         }(),
                                                                         "d@x.test"}}),
       77},
      {"a file name parameter", PlainHeader("Content-Type", "image/png" + FileNameParameter("name", std::string(200, '\xE2'))), 77},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Shape shape = ShapeOf(c.header);
    EXPECT_LE(shape.line, c.longest) << c.header;
    EXPECT_LE(shape.word, 75u);
    EXPECT_FALSE(shape.control);
    EXPECT_EQ(c.header.find("\r\n \r\n"), std::string::npos) << "no line of blanks alone";
  }
  EXPECT_EQ(AddressHeader("From", {{"Doe, John", "john@example.com"}}), "From: \"Doe, John\" <john@example.com>\r\n");
  EXPECT_EQ(AddressHeader("To", {{"Ann \"A\" \\", "a@y.test"}, {"", "b@y.test"}, {"Bob Lee", "c@y.test"}}),
            "To: \"Ann \\\"A\\\" \\\\\" <a@y.test>, b@y.test, Bob Lee <c@y.test>\r\n");
}

TEST(MailAddress, ListsAreReadAsRfc5322AddressLists) {
  const struct {
    const char* list;
    std::vector<std::pair<std::string, std::string>> boxes;  // name, address
  } cases[] = {
      {"\"Doe, John\" <john@example.com>", {{"Doe, John", "john@example.com"}}},
      {"Ann <a@x.test>; b@y.test ,\"C, D\" <c@z.test>;;  ", {{"Ann", "a@x.test"}, {"", "b@y.test"}, {"C, D", "c@z.test"}}},
      {"a@x.test (Ann, the (chief) boss), \"Q \\\"x\\\"\" <q@x.test>", {{"", "a@x.test"}, {"Q \"x\"", "q@x.test"}}},
      {"Sales  Desk\r\n <s@x.test>", {{"Sales Desk", "s@x.test"}}},
      {"\"john doe\"@x.test", {{"", "\"john doe\"@x.test"}}},
      {" ; , ", {}},
      {"Ann <rcpt(comment)@example.test>", {{"Ann", "rcpt@example.test"}}},
      {"a . b @ x . test, Bo <c @ (at) y.test (end)> (after)", {{"", "a.b@x.test"}, {"Bo", "c@y.test"}}},
      {"Ann <\"a>b\"@x.test>, \"c,d\"@y.test", {{"Ann", "\"a>b\"@x.test"}, {"", "\"c,d\"@y.test"}}},
      {"=?UTF-8?B?w6k=?= <x@y.test>", {{"\xC3\xA9", "x@y.test"}}},
      {"=?iso-8859-1?q?J=FCrgen?= =?UTF-8?Q?_M=C3=BCller?= Jr <j@x.test>", {{"J\xC3\xBCrgen M\xC3\xBCller Jr", "j@x.test"}}},
      {"\"=?UTF-8?B?w6k=?=\" <x@y.test>, =?bogus?B?w6k=?= <z@y.test>", {{"=?UTF-8?B?w6k=?=", "x@y.test"}, {"=?bogus?B?w6k=?=", "z@y.test"}}},
      {"Ann <@relay.test:a@x.test>", {{"Ann", "a@x.test"}}},
      {"John Q. Public <j@x.test>, s@[127.0.0.1], \"a[b\"@x.test", {{"John Q. Public", "j@x.test"}, {"", "s@[127.0.0.1]"}, {"", "\"a[b\"@x.test"}}},
      {"\"Ann\r\n Lee\" <a@x.test>\r\n", {{"Ann Lee", "a@x.test"}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> boxes;
    for (const Mailbox& box : ParseAddressList(c.list, "To")) boxes.emplace_back(box.name, box.address);
    EXPECT_EQ(boxes, c.boxes) << c.list;
  }
}

// What the grammar does not allow is refused naming the field, never read as something else:
// a line break that starts a new line would otherwise make another recipient or header.
TEST(MailAddress, GrammarRefusalsNameTheField) {
  struct Case {
    std::string list;
    std::string field;
    std::string said;
  };
  std::vector<Case> cases = {
      {"Doe, John <john@example.com>", "From",
       "The From field holds no mail address in \"Doe\" (a name with a comma goes in double quotes: \"Doe, John\" <john@example.com>)."},
      {"john doe@x.test", "Cc", "The Cc field holds no mail address in \"john doe@x.test\"."},
      {"Ann <>", "Bcc", "The Bcc field holds no mail address in \"Ann <>\"."},
      {"a@@x.test, a@x@y.test", "To", "The To field holds no mail address in \"a@@x.test\"."},
      {std::string("a\0b@y.test", 10), "To", "The To field holds a control character in the address \"a\\x00b@y.test\"."},
      {"Ann <a\x1B@y.test>", "Reply-To", "The Reply-To field holds a control character in the address \"a\\x1B@y.test\"."},
      {"a@x.test RCPT TO:<evil@x.test>", "To",
       "The To field holds an unquoted \"@\" in the name \"a@x.test RCPT TO:\" (a name with such a character goes in double quotes) "
       "in \"a@x.test RCPT TO:<evil@x.test>\"."},
      {"Sales: Desk <a@x.test>", "From",
       "The From field holds an unquoted \":\" in the name \"Sales: Desk\" (a name with such a character goes in double quotes) "
       "in \"Sales: Desk <a@x.test>\"."},
      {"Ann [x] <a@x.test>", "To",
       "The To field holds an unquoted \"[\" in the name \"Ann [x]\" (a name with such a character goes in double quotes) in \"Ann [x] <a@x.test>\"."},
      {"Ann <a@x.test> RCPT TO:<e@x.test>", "To",
       "The To field holds text after the address <a@x.test> in \"Ann <a@x.test> RCPT TO:<e@x.test>\"."},
      {"\"Ann <a@x.test>", "To", "The To field holds an unclosed double quote in \"\"Ann <a@x.test>\"."},
      {"Ann <a@x.test", "To", "The To field holds an unclosed \"<\" in \"Ann <a@x.test\"."},
      {"b@y.test, (Ann <a@x.test>", "To", "The To field holds an unclosed \"(\" in \"(Ann <a@x.test>\"."},
  };
  // A line break not followed by a blank, in each field and in each place it can stand.
  const std::string kBreak = "a line break that starts a new line (an address list stays on one line)";
  for (const char* field : {"From", "To", "Cc", "Bcc", "Reply-To"}) {
    for (const std::string& list : {std::string("a@x.test\r\nRCPT TO:<evil@x.test>"), std::string("Ann\nBcc: e@x.test <a@x.test>"),
                                    std::string("\"Ann\r\" <a@x.test>"), std::string("a@x.test (c\r\nBcc: e@x.test)")}) {
      cases.push_back({list, field, "The " + std::string(field) + " field holds " + kBreak + " in \"" + VisibleText(list) + "\"."});
    }
  }
  for (const auto& c : cases) {
    try {
      ParseAddressList(c.list, c.field);
      ADD_FAILURE() << "taken: " << VisibleText(c.list);
    } catch (const MailError& error) {
      EXPECT_EQ(std::string(error.what()), c.said);
    }
  }
}

// One mail per recipient: a list parts as an address list, never inside a quoted name.
TEST(MailAddress, RecipientListsSplitAsAddressLists) {
  const struct {
    const char* text;
    std::vector<std::string> items;
  } cases[] = {
      {"\"Doe, John\" <j@x.test>, k@x.test", {"\"Doe, John\" <j@x.test>", "k@x.test"}},
      {" a@x; b@x ,\r\n\r\n c@x\n(x, y) d@x;;\re@x ", {"a@x", "b@x", "c@x", "(x, y) d@x", "e@x"}},
      {"Ann <a,b@x.test>, \"q;\\\"\" <q@x.test>", {"Ann <a,b@x.test>", "\"q;\\\"\" <q@x.test>"}},
      {"\"unclosed, a@x.test\nb@x.test", {"\"unclosed, a@x.test", "b@x.test"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitRecipientList(c.text), c.items) << VisibleText(c.text);
}

// The texts that once made lines of 1,001 to 1,780 bytes: folded or encoded under 78
// where blanks allow, or refused naming the field.
TEST(MailHeader, LongTextsAreFoldedEncodedOrRefused) {
  const struct {
    const char* what;
    std::function<std::string()> header;
  } cases[] = {
      {"a subject of w, 1,100 blanks and z", [] { return TextHeader("Subject", "w" + std::string(1100, ' ') + "z"); }},
      {"a quoted name of 1,000 blanks between words", [] { return AddressHeader("To", {{"a" + std::string(1000, ' ') + "b", "a@x.test"}}); }},
      {"a name of 600 quotes", [] { return AddressHeader("To", {{std::string(600, '"'), "a@x.test"}}); }},
      {"a name of 890 backslashes", [] { return AddressHeader("From", {{std::string(890, '\\'), "a@x.test"}}); }},
      {"a file name of 300 quotes", [] { return PlainHeader("Content-Type", "text/plain" + FileNameParameter("name", std::string(300, '"'))); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Shape shape = ShapeOf(c.header());
    EXPECT_LE(shape.line, 77u);
    EXPECT_LE(shape.word, 75u);
  }
  const std::string address = std::string(1500, 'a') + "@x.test";
  try {
    AddressHeader("Reply-To", {{"", address}});
    ADD_FAILURE() << "a line of over 998 bytes was written";
  } catch (const MailError& error) {
    EXPECT_EQ(std::string(error.what()), "The Reply-To field cannot be written in lines of at most 998 bytes: it holds \"" +
                                             std::string(40, 'a') + "...\", 1507 bytes without a blank.");
  }
}

TEST(MailHeader, FileNamesAsParameters) {
  const struct {
    std::string name;
    const char* parameter;
  } cases[] = {
      {"notes.txt", "; name=\"notes.txt\""},
      {"Sales Q1 (final).png", "; name=\"Sales Q1 (final).png\""},
      {"a\"b\\c;d=e.txt", "; name*=UTF-8''a%22b%5Cc%3Bd%3De.txt"},
      {"Gr\xC3\xB6\xC3\x9F" "e.png", "; name*=UTF-8''Gr%C3%B6%C3%9Fe.png"},
      {"a\r\nb.txt", "; name*=UTF-8''a%0D%0Ab.txt"},
      {std::string(70, 'x'), "; name*0*=UTF-8''xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx; name*1*=xxxxxxxxxxxxxxxxx"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileNameParameter("name", c.name), c.parameter) << c.name;
}

}  // namespace
}  // namespace pelmaris::mail
