// Generated address lists and messages against Python's email package as the oracle: lists are
// read as email.utils.getaddresses reads them, and every header written decodes back to its
// text in lines of at most 998 bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/core/process.h"
#include "platform/mail/mail_address.h"
#include "platform/mail/mail_error.h"
#include "platform/mail/mail_message.h"

namespace pelmaris::mail {
namespace {

namespace fs = std::filesystem;

std::string HexBytes(const std::string& text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : text) out += {kDigits[c >> 4], kDigits[c & 15]};
  return out;
}

std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2) out += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
  return out;
}

// Runs a script of this folder with Debian's python3; its standard output.
std::string RunOracle(const char* script, const fs::path& argument, const fs::path& output) {
  core::ProcessOptions options;
  options.argv = {u"/usr/bin/python3", CString(std::string(MAIL_TEST_DIR) + "/" + script), CString(argument.string())};
  options.stdout_file = CString(output.string());
  options.stderr_file = CString(output.string() + ".err");
  core::Process process;
  EXPECT_TRUE(process.Start(options)) << "python3 is a test peer";
  EXPECT_EQ(process.Wait(), 0) << std::ifstream(output.string() + ".err").rdbuf();
  std::ifstream in(output);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Oracle : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pelmaris_oracle_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::mt19937 random_{5322};
  fs::path dir_;

  std::size_t Below(std::size_t n) { return random_() % n; }
  bool Chance(int percent) { return static_cast<int>(Below(100)) < percent; }
  std::string Pick(const std::vector<std::string>& choices) { return choices[Below(choices.size())]; }

  std::string Run(const std::string& alphabet, std::size_t shortest, std::size_t longest) {
    std::string out(shortest + Below(longest - shortest + 1), ' ');
    for (char& c : out) c = alphabet[Below(alphabet.size())];
    return out;
  }

  std::string Blanks() { return Pick({" ", " ", "  ", "\t", "\r\n ", "\r\n\t"}); }
  // Python refuses a list whose comment holds a comma, which RFC 5322 allows (a unit test
  // covers it); the comments here hold none.
  std::string Comment() { return "(" + Pick({"c", "Sales Q1", "a (nested) one", "x\\)y", "@:<>;"}) + ")"; }
};

// One generated mailbox: its text, and what it must read as.
struct Generated {
  std::string text;
  std::string name;
  std::string address;
  bool commented = false;  // Python then folds the comments into the name; only the address is compared
};

class AddressLists : public Oracle {
 protected:
  std::string Atom() { return Run("abcdefghijklmnopqrstuvwxyzABCXYZ0123456789!#$%&'*+-/=^_`{|}~", 1, 8); }

  std::string LocalPart() {
    if (Chance(15)) {
      // Python refuses a quoted local part with "[" in it; RFC 5322 allows it (a unit test has it).
      std::string quoted = Run("abc xyz.,;:@<>()]", 1, 10);
      if (Chance(30)) quoted += Pick({"\\\"", "\\\\"});
      return "\"" + quoted + "\"";
    }
    std::string local = Atom();
    while (Chance(30)) local += "." + Atom();
    return local;
  }

  std::string Domain() {
    std::string domain = Run("abcdefghijklmnopqrstuvwxyz0123456789", 1, 10);
    while (Chance(40)) domain += "." + Run("abcdefghijklmnopqrstuvwxyz0123456789-", 1, 10) + "x";
    return domain + ".test";
  }

  // A display name: atoms (with dots and letters outside ASCII) or quoted strings with specials
  // and escapes; words joined by one blank as a reader sees them.
  void Name(Generated& box) {
    const std::size_t words = 1 + Below(3);
    for (std::size_t i = 0; i < words; ++i) {
      if (i > 0) box.text += Blanks();
      if (Chance(35)) {
        const std::string content = Run("abc XYZ,;:@<>()[].'", 1, 12);
        const std::string escape = Chance(25) ? Pick({"\\\"", "\\\\", "\\a"}) : std::string();
        box.text += "\"" + content + escape + "\"";
        box.name += (i ? " " : "") + content + (escape.empty() ? std::string() : escape.substr(1));
        continue;
      }
      const std::string word = Chance(20) ? Pick({"J\xC3\xBCrgen", "\xC5\x81\xC3\xB3" "d\xC5\xBA", "Q.", "A.B"}) : Atom();
      box.text += word;
      box.name += (i ? " " : "") + word;
    }
  }

  Generated NextMailbox() {
    Generated box;
    const std::string local = LocalPart();
    const std::string domain = Domain();
    box.address = local + "@" + domain;
    std::string spec = local;
    if (Chance(20)) {
      spec += Comment();
      box.commented = true;
    }
    spec += Pick({"@", "@", " @ ", " @", "@ "});
    if (Chance(10)) {
      spec += Comment();
      box.commented = true;
    }
    spec += domain;
    const std::size_t form = Below(3);
    if (form == 0) {  // the address alone
      box.text = spec;
      return box;
    }
    if (form == 1) Name(box);
    box.text += (box.text.empty() ? "" : Blanks()) + "<" + Pick({"", "", " "}) + spec + Pick({"", "", " "}) + ">";
    if (Chance(10)) box.text += Blanks() + Comment();
    return box;
  }
};

TEST_F(AddressLists, GeneratedListsReadAsGetaddressesReadsThem) {
  std::vector<std::vector<Generated>> lists(3000);
  std::vector<std::string> texts;
  std::ofstream input(dir_ / "lists.txt");
  for (auto& list : lists) {
    std::string text;
    for (std::size_t i = 0, n = 1 + Below(4); i < n; ++i) {
      list.push_back(NextMailbox());
      text += (i ? Pick({",", ", ", " ,", ",\r\n "}) : "") + list.back().text;
    }
    input << HexBytes(text) << "\n";
    texts.push_back(text);
  }
  input.close();
  std::istringstream oracle(RunOracle("getaddresses_oracle.py", dir_ / "lists.txt", dir_ / "oracle.txt"));
  int differing = 0;
  for (std::size_t list_idx = 0; list_idx < lists.size(); ++list_idx) {
    const auto& list = lists[list_idx];
    std::size_t count = 0;
    oracle >> count;
    std::vector<std::pair<std::string, std::string>> python(count);
    for (auto& [name, address] : python) {
      std::string name_hex, address_hex;
      oracle >> name_hex >> address_hex;
      name = FromHex(name_hex.substr(1));
      address = FromHex(address_hex.substr(1));
    }
    SCOPED_TRACE(VisibleText(texts[list_idx]));
    std::vector<Mailbox> ours;
    try {
      ours = ParseAddressList(texts[list_idx], "To");
    } catch (const MailError& error) {
      ADD_FAILURE() << error.what();
      continue;
    }
    ASSERT_EQ(ours.size(), python.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
      EXPECT_EQ(ours[i].address, python[i].second);
      EXPECT_EQ(ours[i].address, list[i].address);
      if (!list[i].commented) {
        EXPECT_EQ(ours[i].name, python[i].first) << "item " << i;
      }
    }
    if (::testing::Test::HasFailure() && ++differing > 5) break;  // enough to see the fault
  }
}

class Messages : public Oracle {
 protected:
  // Header text a person may type or a program may make: runs of blanks, quotes, backslashes,
  // line breaks and tabs, control characters, letters outside ASCII, text that looks encoded
  // and words too long for a line. Never blank at its ends.
  std::string Text(bool line_breaks) {
    std::string text = "w";
    for (std::size_t i = 0, n = 1 + Below(6); i < n; ++i) {
      std::vector<std::string> pieces{std::string(1 + Below(3), ' '), std::string(1 + Below(1200), ' '), Run("\"", 1, 700),
                                      Run("\\", 1, 900), "Gr\xC3\xB6\xC3\x9F" "e", "=?UTF-8?B?QQ==?=", Run("x", 1, 1500),
                                      std::string("a\0b\x1B", 4), Run("ab ,;:@<>()", 1, 30), "Doe, John"};
      if (line_breaks) pieces.insert(pieces.end(), {"\r\n", "\t", "\n"});
      text += Pick(pieces);
    }
    return text + "z";
  }

  static std::string Quoted(const std::string& name) {
    std::string out = "\"";
    for (const char c : name) out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
  }
};

TEST_F(Messages, GeneratedHeadersStayUnder998BytesAndDecodeBack) {
  struct Expected {
    std::string subject;
    std::vector<std::string> names;
    std::string file;
  };
  std::vector<Expected> expected(150);
  for (std::size_t mail_idx = 0; mail_idx < expected.size(); ++mail_idx) {
    Expected& mail = expected[mail_idx];
    MailMessage message;
    message.from = "desk@x.test";
    mail.subject = Text(true);
    message.subject = mail.subject;
    for (std::size_t i = 0, n = 1 + Below(3); i < n; ++i) {
      mail.names.push_back(Text(false));
      message.to += (i ? ", " : "") + Quoted(mail.names.back()) + " <r" + std::to_string(i) + "@y.test>";
    }
    // Python strips a file name's ends: these have no blank there.
    mail.file = Pick({"a\"b\\c;d=e.txt", "Gr\xC3\xB6\xC3\x9F" "e Q1.png", "notes.txt", "f" + Run("ab \"\\;=%*'", 1, 300) + "\xC3\xA9.txt"});
    message.text_body = "Hi";
    message.attachments.push_back({"data", "text/plain", "", "", mail.file});
    std::ofstream(dir_ / ("mail" + std::to_string(mail_idx) + ".eml"), std::ios::binary) << WriteMime(message, "seed");
  }
  std::istringstream facts(RunOracle("message_readback.py", dir_, dir_ / "facts.txt"));
  std::string word;
  for (std::size_t mail_idx = 0; mail_idx < expected.size(); ++mail_idx) {
    SCOPED_TRACE("mail" + std::to_string(mail_idx) + ".eml");
    const Expected& mail = expected[mail_idx];
    std::size_t number = 0, longest = 0, defects = 0;
    std::string subject, name, address, file;
    facts >> word >> number >> word >> longest >> word >> subject;
    EXPECT_EQ(number, mail_idx);
    EXPECT_LE(longest, 998u);
    EXPECT_EQ(FromHex(subject), mail.subject);
    for (const std::string& expected_name : mail.names) {
      facts >> word >> name >> address;
      EXPECT_EQ(word, "NAME");
      EXPECT_EQ(VisibleText(FromHex(name.substr(1))), VisibleText(expected_name));
    }
    facts >> word >> file >> word >> defects;
    EXPECT_EQ(FromHex(file), mail.file);
    EXPECT_EQ(defects, 0u);
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace pelmaris::mail
