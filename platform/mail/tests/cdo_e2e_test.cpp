// CDO.Message scripts run by the real cscript against aiosmtpd on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/mail/tests/loopback_peer.h"

namespace pelmaris::mail {
namespace {

namespace fs = std::filesystem;
using testing_peers::LoopbackPeer;
using testing_peers::ReadAll;

// Builds VBScript mail scripts, runs them through cscript and checks what a Python SMTP peer on
// loopback stored, or what the script left in send.log. A test starts the peer first, because the
// script text carries its port, then calls RunScript and reads the stored mail directly or through
// Summary or Readback. The scripts end in WScript.Quit 1, so exit code 1 means that no statement
// before it raised an error; the tests expect 65 when one did. Scripts, logs, certificates and
// stored mails share the directory dir_, and the peer is given its subfolder "out".
class CdoScript : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // files.
    dir_ = fs::temp_directory_path() / ("pelmaris_cdo_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A mail1.eml left by an earlier run under the same process id would upset the checks that
    // nothing was sent.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
    // 15 is the full length: 8 bytes up to the last line feed and 7 of "-bytes-". The temporary
    // stream closes at the end of the statement, so the file is complete before a script attaches
    // it.
    std::ofstream(dir_ / "chart.png", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n-bytes-", 15);
    std::ofstream(dir_ / "notes.txt") << "attached";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Returns false when the certificate or the peer cannot be had, so callers assert on it before
  // they ask for the port. With tls the certificate stays in dir_ as cert.pem, where a test can
  // name it as the CA.
  bool StartPeer(LoopbackPeer& peer, bool tls) {
    std::vector<std::string> argv{"/usr/bin/python3", "-W", "ignore", std::string(MAIL_TEST_DIR) + "/smtp_fixture.py", (dir_ / "out").string()};
    if (tls) {
      if (!testing_peers::MakeSelfSignedCertificate(dir_)) return false;
      argv.push_back((dir_ / "cert.pem").string());
      argv.push_back((dir_ / "key.pem").string());
    }
    return peer.Start(argv, dir_ / (tls ? "peer_tls.out" : "peer.out"));
  }

  // The password and ssl go into the script as they are: a double quote in the password would end
  // its literal, and ssl must be a VBScript expression such as 0 or 1.
  std::string Script(int port, const std::string& password, const std::string& ssl) {
    const std::string ns = "http://schemas.microsoft.com/cdo/configuration/";
    // CreateObject brings no named constants into a VBScript, so the script defines
    // CdoReferenceTypeName itself. There is no On Error statement, so a failing Send ends the run
    // before Quit 1 is reached.
    return "Const CdoReferenceTypeName = 1\r\n"
           "Set m = CreateObject(\"CDO.Message\")\r\n"
           "Set c = m.Configuration\r\n"
           "c.Fields.Item(\"" + ns + "sendusing\") = 2\r\n"
           "c.Fields.Item(\"" + ns + "smtpserver\") = \"127.0.0.1\"\r\n"
           "c.Fields.Item(\"" + ns + "smtpserverport\") = " + std::to_string(port) + "\r\n"
           "c.Fields.Item(\"" + ns + "smtpauthenticate\") = 1\r\n"
           "c.Fields.Item(\"" + ns + "sendusername\") = \"u\"\r\n"
           "c.Fields.Item(\"" + ns + "sendpassword\")   = \"" + password + "\"\r\n"
           "c.Fields.Item(\"" + ns + "smtpusessl\") = " + ssl + "\r\n"
           "c.Fields.Update\r\n"
           "Set m.Configuration = c\r\n"
           "m.From = \"Sales Desk <sales@x.test>\"\r\n"
           "m.ReplyTo = \"sales@x.test\"\r\n"
           "m.To = \"a@y.test; b@y.test\"\r\n"
           "m.Bcc = \"hidden@z.test\"\r\n"
           "m.Subject = \"Q1 \" & ChrW(8364)\r\n"
           "m.HTMLBody = \"<img src=\"\"chart.png\"\">\"\r\n"
           "Set bp = m.AddRelatedBodyPart(\"file://" + (dir_ / "chart.png").string() + "\", \"chart.png\", CdoReferenceTypeName)\r\n"
           "bp.Fields.Item(\"urn:schemas:mailheader:CONTENT-ID\") = \"<chart.png>\"\r\n"
           "bp.Fields.Update\r\n"
           "m.AddAttachment \"" + (dir_ / "notes.txt").string() + "\"\r\n"
           "m.Send\r\n"
           "WScript.Quit 1\r\n";
  }

  // The options follow the output folder on the fixture's command line; an empty list starts it
  // with its defaults.
  bool StartSink(LoopbackPeer& peer, const std::vector<std::string>& options) {
    std::vector<std::string> argv{"/usr/bin/python3", "-W", "ignore", std::string(MAIL_TEST_DIR) + "/mail_sink_fixture.py", (dir_ / "out").string()};
    argv.insert(argv.end(), options.begin(), options.end());
    return peer.Start(argv, dir_ / "sink.out");
  }

  // One mail to each recipient in turn, without login, as a mailing one by one sends it.
  std::string MailingScript(int port, const std::vector<std::string>& recipients) {
    const std::string ns = "http://schemas.microsoft.com/cdo/configuration/";
    // One message object serves the whole run, so a second Send also shows whether anything of the
    // first mail is left over in it.
    std::string script = "Set m = CreateObject(\"CDO.Message\")\r\n"
                         "m.Configuration.Fields.Item(\"" + ns + "smtpserver\") = \"127.0.0.1\"\r\n"
                         "m.Configuration.Fields.Item(\"" + ns + "smtpserverport\") = " + std::to_string(port) + "\r\n"
                         "m.From = \"J\xC3\xBCrgen M\xC3\xBCller <desk@ex\xC3\xA4mple.test>\"\r\n"
                         "m.Subject = \"Q1\"\r\n"
                         "m.HTMLBody = \"<table><tr><td>Plze\xC5\x88</td><td>1&nbsp;234,50</td></tr></table>\"\r\n";
    // Two recipients give two pairs of To and Send. If the first Send raises an error, the later
    // pairs never run.
    for (const auto& recipient : recipients) script += "m.To = \"" + recipient + "\"\r\nm.Send\r\n";
    return script + "WScript.Quit 1\r\n";
  }

  // Returns the script's exit code, or -1 if cscript could not be started, a value no test here
  // expects.
  int RunScript(const std::string& text, const std::vector<std::pair<CString, CString>>& environment = {}) {
    // Binary mode writes the bytes unchanged, including the CR LF line ends and the UTF-8 letters
    // inside the literals.
    std::ofstream(dir_ / "send.vbs", std::ios::binary) << text;
    core::ProcessOptions options;
    options.argv = {CString(std::string(PELMARIS_BIN_DIR) + "/cscript"), u"//nologo", CString((dir_ / "send.vbs").string())};
    options.stdout_file = CString((dir_ / "send.log").string());
    // Error text goes to the same file as normal output, so the tests have only send.log to search
    // for a failure's message.
    options.stderr_to_stdout = true;
    options.environment = environment;
    core::Process process;
    if (!process.Start(options)) return -1;
    return process.Wait();
  }

  std::string Summary(const fs::path& mail) {
    core::ProcessOptions options;
    options.argv = {u"/usr/bin/python3", CString(std::string(MAIL_TEST_DIR) + "/mail_summary.py"), CString(mail.string())};
    options.stdout_file = CString((dir_ / "summary.txt").string());
    core::Process process;
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which googletest
    // allows only in functions returning void.
    EXPECT_TRUE(process.Start(options));
    EXPECT_EQ(process.Wait(), 0);
    return ReadAll(dir_ / "summary.txt");
  }

  // One mail without login whose From, To and Subject are the given VBScript expressions.
  std::string HeaderScript(int port, const std::string& from, const std::string& to, const std::string& subject) {
    const std::string ns = "http://schemas.microsoft.com/cdo/configuration/";
    // from, to and subject are pasted in without quotes, so a caller passes VbText(...) or a
    // literal with its own quotes. Tests add statements by searching for "m.From", "m.TextBody"
    // and "m.Send"; changing those words here breaks the insertions.
    return "Set m = CreateObject(\"CDO.Message\")\r\n"
           "m.Configuration.Fields.Item(\"" + ns + "smtpserver\") = \"127.0.0.1\"\r\n"
           "m.Configuration.Fields.Item(\"" + ns + "smtpserverport\") = " + std::to_string(port) + "\r\n"
           "m.From = " + from + "\r\nm.To = " + to + "\r\nm.Subject = " + subject + "\r\n"
           "m.TextBody = \"Hi\"\r\nm.Send\r\nWScript.Quit 1\r\n";
  }

  std::string Readback(const fs::path& mail) {
    core::ProcessOptions options;
    options.argv = {u"/usr/bin/python3", CString(std::string(MAIL_TEST_DIR) + "/header_readback.py"), CString(mail.string())};
    options.stdout_file = CString((dir_ / "readback.txt").string());
    // The script's error output joins the facts, so a non-zero exit prints its reason through the
    // message below.
    options.stderr_to_stdout = true;
    core::Process process;
    EXPECT_TRUE(process.Start(options));
    EXPECT_EQ(process.Wait(), 0) << ReadAll(dir_ / "readback.txt");
    return ReadAll(dir_ / "readback.txt");
  }

  fs::path dir_;
};

// A VBScript expression for a UTF-8 text: quotes doubled, control characters as Chr(n).
std::string VbText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // The cast matters where char is signed: the bytes of a UTF-8 letter, such as 0xC3, would be
    // negative there, count as below 0x20 and be torn out as Chr calls.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      // Closes the literal, joins the character and opens a new literal: a, tab, b becomes "a" &
      // Chr(9) & "b". A raw line break would end the VBScript statement in the middle of the
      // literal.
      out += "\" & Chr(" + std::to_string(static_cast<int>(c)) + ") & \"";
    } else {
      out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
  }
  return out + "\"";
}

// Two lower-case digits for each byte, so "Doe" gives 446f65. Names with control characters can
// then be compared inside line-based text. The loop takes unsigned bytes, which keeps c >> 4
// within 0 to 15.
std::string Hex(const std::string& text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : text) out += {kDigits[c >> 4], kDigits[c & 15]};
  return out;
}

TEST_F(CdoScript, SendsHtmlWithRelatedPictureAndAttachment) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartPeer(peer, false));
  // Fatal, since without a delivered mail there is nothing for Summary to read; the log explains
  // the failure.
  ASSERT_EQ(RunScript(Script(peer.Port(), "p", "0")), 1) << ReadAll(dir_ / "send.log");
  const std::string summary = Summary(dir_ / "out" / "mail1.eml");
  // The Bcc recipient must appear in the envelope (X-To) but not as a header. ChrW(8364) in the
  // script is the euro sign, expected here as its three UTF-8 bytes. The picture's line stops at
  // "md5=", so the digest itself is not compared.
  for (const char* expected : {
           "X-From: sales@x.test\n", "X-To: a@y.test,b@y.test,hidden@z.test\n", "X-Auth: u\n",
           "From: Sales Desk <sales@x.test>\n", "Reply-To: sales@x.test\n", "Subject: Q1 \xE2\x82\xAC\n",
           "Bcc header: False\n", "Top: multipart/mixed\n", "HTML: <img src=\"chart.png\">",
           "PART image/png id=<chart.png> location=chart.png file=None md5=",
           "PART text/plain id=None location=None file=notes.txt"}) {
    EXPECT_NE(summary.find(expected), std::string::npos) << expected << "\n" << summary;
  }
}

TEST_F(CdoScript, WrongPasswordRaisesTheServersAnswerAndNoPassword) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartPeer(peer, false));
  EXPECT_EQ(RunScript(Script(peer.Port(), "secret-wrong", "0")), 65);
  const std::string log = ReadAll(dir_ / "send.log");
  // 535 is the SMTP reply code for failed authentication; finding it shows that the server's own
  // answer reached the script's user.
  EXPECT_NE(log.find("535"), std::string::npos) << log;
  EXPECT_EQ(log.find("secret-wrong"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "out" / "mail1.eml"));
}

TEST_F(CdoScript, ClosedPortRaisesAConnectionError) {
  int port = 0;
  {
    // The peer lives only in this block. Its port number outlives it, which gives the script a
    // port that was just in use and is expected to be closed.
    LoopbackPeer peer;
    ASSERT_TRUE(StartPeer(peer, false));
    port = peer.Port();
  }
  EXPECT_EQ(RunScript(Script(port, "p", "0")), 65);
  // Leaving out the first letter matches "Connect" and "connect" alike.
  EXPECT_NE(ReadAll(dir_ / "send.log").find("onnect"), std::string::npos) << ReadAll(dir_ / "send.log");
}

TEST_F(CdoScript, SslOnOtherPortsRequiresStartTlsWithACheckedCertificate) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartPeer(peer, true));
  // The peer's port is not 465, so smtpusessl = 1 asks for STARTTLS. The same text runs twice
  // below; only the environment differs between the runs.
  const std::string script = Script(peer.Port(), "p", "1");
  EXPECT_EQ(RunScript(script), 65) << "an untrusted self-signed certificate must be refused";
  // Checked between the two runs: it shows that the refusal came before delivery, and that the
  // mail found at the end is from the second run.
  EXPECT_FALSE(fs::exists(dir_ / "out" / "mail1.eml"));
  // A self-signed certificate is its own issuer, so naming it as the CA bundle is enough for the
  // check to pass.
  EXPECT_EQ(RunScript(script, {{u"CURL_CA_BUNDLE", CString((dir_ / "cert.pem").string())}}), 1) << ReadAll(dir_ / "send.log");
  EXPECT_TRUE(fs::exists(dir_ / "out" / "mail1.eml"));
}

// Letters outside ASCII: the domain always goes out in its ASCII form; the name before the "@"
// only to a server that offers SMTPUTF8, declared on MAIL FROM; otherwise the run fails naming
// the address, and nothing is sent.
TEST_F(CdoScript, InternationalAddressesTable) {
  // The rows cover a local part in ASCII without the extension, and one outside ASCII with and
  // without it. A null envelope marks the row that must fail, and its to_header is then not read.
  const struct {
    const char* to;
    bool smtputf8;
    const char* envelope;  // null: refused
    bool declared;         // SMTPUTF8 on MAIL FROM
    const char* to_header;
  } cases[] = {
      {"a@ex\xC3\xA4mple.test", false, "X-To: a@xn--exmple-cua.test\n", false, "\r\nTo: a@xn--exmple-cua.test\r\n"},
      {"j\xC3\xBCrgen@ex\xC3\xA4mple.test", true, "X-To: j\xC3\xBCrgen@xn--exmple-cua.test\n", true,
       "\r\nTo: j\xC3\xBCrgen@xn--exmple-cua.test\r\n"},
      {"j\xC3\xBCrgen@ex\xC3\xA4mple.test", false, nullptr, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.to) + (c.smtputf8 ? " with SMTPUTF8" : " without SMTPUTF8"));
    // Each row starts a new peer and looks for mail1.eml again. Without the clearing, the mail of
    // the second row would still be there when the third expects none.
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    LoopbackPeer peer;
    ASSERT_TRUE(StartSink(peer, c.smtputf8 ? std::vector<std::string>{"--smtputf8"} : std::vector<std::string>{}));
    const int code = RunScript(MailingScript(peer.Port(), {c.to}));
    const std::string log = ReadAll(dir_ / "send.log");
    if (!c.envelope) {
      EXPECT_EQ(code, 65);
      EXPECT_NE(log.find("The address \"" + std::string(c.to) +
                         "\" has letters outside ASCII before the \"@\", and the server offers no SMTPUTF8 to take them."),
                std::string::npos)
          << log;
      EXPECT_FALSE(fs::exists(dir_ / "out" / "mail1.eml"));
      continue;
    }
    ASSERT_EQ(code, 1) << log;
    const std::string mail = ReadAll(dir_ / "out" / "mail1.eml");
    // rfind with position 0 matches only at the very start, so the sender and the recipient must
    // be the first two lines of the stored file, in that order.
    EXPECT_EQ(mail.rfind("X-From: desk@xn--exmple-cua.test\n" + std::string(c.envelope), 0), 0u) << mail;
    const std::size_t options_line = mail.find("X-Mail-Options:");
    // Cuts out this one line, so that SMTPUTF8 elsewhere in the mail does not count as declared.
    const std::string options = mail.substr(options_line, mail.find('\n', options_line) - options_line);
    EXPECT_EQ(options.find(" SMTPUTF8") != std::string::npos, c.declared) << options;
    EXPECT_NE(mail.find(c.to_header), std::string::npos) << mail;
    EXPECT_NE(mail.find("\nFrom: =?UTF-8?B?SsO8cmdlbiBNw7xsbGVy?= <desk@xn--exmple-cua.test>\r\n"), std::string::npos) << mail;
    // The line just before MIME-Version must end in the sender's domain in its ASCII form.
    EXPECT_NE(mail.find("@xn--exmple-cua.test>\r\nMIME-Version"), std::string::npos) << "Message-ID\n" << mail;
  }
}

// A failure names the refused recipient, and quotes only the server's answer to the step that
// failed, never an earlier one.
TEST_F(CdoScript, FailuresNameTheRecipientAndTheCurrentAnswerOnly) {
  const struct {
    const char* what;
    std::vector<std::string> sink;
    std::vector<std::string> recipients;
    const char* said;
    int delivered;
  } cases[] = {
      {"second recipient refused", {"--refuse", "nobody"}, {"a@y.test", "nobody@y.test"},
       "The server refused the recipient nobody@y.test: 550 5.1.1 <nobody@y.test>: Recipient address rejected", 1},
      {"connection closed at the recipient", {"--close-at-rcpt"}, {"a@y.test"},
       "The server closed the connection at the recipient a@y.test (RCPT TO).", 0},
      {"connection dropped after the second message", {"--drop", "2"}, {"a@y.test", "b@y.test", "c@y.test"},
       "The server closed the connection after the message was sent, before confirming it (it may have arrived).", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    LoopbackPeer peer;
    ASSERT_TRUE(StartSink(peer, c.sink));
    EXPECT_EQ(RunScript(MailingScript(peer.Port(), c.recipients)), 65);
    const std::string log = ReadAll(dir_ / "send.log");
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
    // These are the reply codes of steps that went well: 354 invites the message text, 221 closes
    // the session and 250 accepts a command. None belongs in the report of a later failure.
    for (const char* stale : {"354", "221", "250"}) EXPECT_EQ(log.find(stale), std::string::npos) << stale << "\n" << log;
    if (c.delivered > 0) {
      EXPECT_TRUE(fs::exists(dir_ / "out" / ("mail" + std::to_string(c.delivered) + ".eml")));
    }
    // With delivered = 1, mail1.eml must exist and mail2.eml must not; with 0, mail1.eml must be
    // missing.
    EXPECT_FALSE(fs::exists(dir_ / "out" / ("mail" + std::to_string(c.delivered + 1) + ".eml")));
  }
}

// Names with commas and control characters, 60 recipients and subjects of 1,200 characters reach
// the reader whole: the envelope has the addresses alone, every header line is folded under 78
// characters, encoded words hold at most 75, and no control character goes out as it is.
TEST_F(CdoScript, HeadersReadBackWhole) {
  std::string to;
  for (int i = 1; i <= 60; ++i) {
    // The padding keeps two digits, 09 and then 10, so that the first and last recipients can be
    // looked up as r01 and r60.
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    to += (to.empty() ? "" : "; ") + std::string("\"Reader ") + n + ", Sales\" <r" + n + "@y.test>";
  }
  // Each phrase carries the length reached so far (region 0, then region 27), so a lost or swapped
  // piece changes the text that is compared.
  std::string words;
  while (words.size() < 1200) words += "Sales figures for region " + std::to_string(words.size()) + " ";
  // The loop overshoots by part of a phrase; this cuts the subject to exactly 1,200 characters.
  words.resize(1200);
  // The count 7 (three characters of "Q1 " and four control characters) is needed because a plain
  // literal would end at the NUL. The literal is split before "e" because the hex escape would
  // otherwise take that letter as another digit.
  const std::string controls = std::string("Q1 \0\x1B\x0B\x7F", 7) + " Gr\xC3\xB6\xC3\x9F" "e " + std::string(1200, 'x');
  // facts are lines expected in the output of header_readback.py. Names and subjects stand there
  // in hex, so the comparison is byte for byte, control characters included.
  const struct {
    const char* what;
    std::string from, to, subject;
    std::vector<std::string> facts;
  } cases[] = {
      {"comma in the sender, 60 recipients, a subject of words",
       "\"Doe, John\" <john@example.com>", to, words,
       {"X-From: john@example.com\n", "Envelope recipients: 60\n", "From: 1\n", "From mailbox: " + Hex("Doe, John") + " john@example.com\n",
        "To: 60\n", "To mailbox: " + Hex("Reader 01, Sales") + " r01@y.test\n", "To mailbox: " + Hex("Reader 60, Sales") + " r60@y.test\n",
        "Subject: " + Hex(words) + "\n"}},
      {"control characters in names and subject, a word of 1,200 characters",
       "\"Desk\x1B[31m\" <d@x.test>", "Ann\x0B Lee <a@y.test>", controls,
       {"X-From: d@x.test\n", "Envelope recipients: 1\n", "From mailbox: " + Hex("Desk\x1B[31m") + " d@x.test\n",
        "To mailbox: " + Hex("Ann\x0B Lee") + " a@y.test\n", "Subject: " + Hex(controls) + "\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    LoopbackPeer peer;
    ASSERT_TRUE(StartSink(peer, {}));
    ASSERT_EQ(RunScript(HeaderScript(peer.Port(), VbText(c.from), VbText(c.to), VbText(c.subject))), 1) << ReadAll(dir_ / "send.log");
    const std::string facts = Readback(dir_ / "out" / "mail1.eml");
    for (const std::string& fact : c.facts) EXPECT_NE(facts.find(fact), std::string::npos) << fact << "\n" << facts;
    // Reads the number after the first "name: ", skipping the colon and the blank; std::stoi stops
    // at the first character that is not a digit. A fact that is not found gives -1.
    const auto number = [&facts](const std::string& name) {
      const std::size_t at = facts.find(name + ": ");
      return at == std::string::npos ? -1 : std::stoi(facts.substr(at + name.size() + 2));
    };
    EXPECT_LT(number("Longest line"), 78) << facts;
    EXPECT_LE(number("Longest encoded word"), 75) << facts;
    EXPECT_EQ(number("Defects"), 0) << facts;
    EXPECT_NE(facts.find("Raw control: False\n"), std::string::npos) << facts;
  }
}

// An address list that holds no address where one belongs, or an address with a control
// character, fails naming its field; nothing is sent.
TEST_F(CdoScript, AddressesThatCannotGoOutAreRefusedByField) {
  // In the first row the unquoted comma splits the list, which leaves "Doe" as an entry without an
  // address. In the second, the length 10 carries the NUL into the string, and the message must
  // show it as \x00.
  const struct {
    std::string from, to;
    const char* said;
  } cases[] = {
      {"Doe, John <john@example.com>", "a@y.test",
       "The From field holds no mail address in \"Doe\" (a name with a comma goes in double quotes: \"Doe, John\" <john@example.com>)."},
      {"d@x.test", std::string("a\0b@y.test", 10), "The To field holds a control character in the address \"a\\x00b@y.test\"."},
      {"d@x.test", "Ann <>", "The To field holds no mail address in \"Ann <>\"."},
  };
  // One peer serves the three rows, as none may deliver; the single check after the loop therefore
  // covers them together.
  LoopbackPeer peer;
  ASSERT_TRUE(StartSink(peer, {}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    EXPECT_EQ(RunScript(HeaderScript(peer.Port(), VbText(c.from), VbText(c.to), "\"Q1\"")), 65);
    const std::string log = ReadAll(dir_ / "send.log");
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
  }
  EXPECT_FALSE(fs::exists(dir_ / "out" / "mail1.eml"));
}

// A line break that starts a new line would make another recipient or header: in every address
// field it is refused naming the field, and nothing reaches the server.
TEST_F(CdoScript, LineBreaksInEveryAddressFieldAreRefusedByField) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartSink(peer, {}));
  // VbText writes the break as Chr(13) and Chr(10), so it is part of the value when the script
  // runs and does not split the script's own line.
  const std::string injected = VbText("a@x.test\r\nRCPT TO:<evil@x.test>");
  // The script's property name is paired with the field name expected in the error; they differ
  // only for ReplyTo and Reply-To.
  for (const auto& [property, field] : std::vector<std::pair<std::string, std::string>>{
           {"From", "From"}, {"To", "To"}, {"Cc", "Cc"}, {"Bcc", "Bcc"}, {"ReplyTo", "Reply-To"}}) {
    SCOPED_TRACE(property);
    std::string script = HeaderScript(peer.Port(), "\"d@x.test\"", "\"a@y.test\"", "\"Q1\"");
    // The statement lands after the valid From and To, so for those two the bad value replaces the
    // good one.
    script.insert(script.find("m.TextBody"), "m." + property + " = " + injected + "\r\n");
    EXPECT_EQ(RunScript(script), 65);
    const std::string log = ReadAll(dir_ / "send.log");
    // The message shows the break as the visible characters \r\n, so the refused text stays on one
    // line of the log.
    EXPECT_NE(log.find("The " + field + " field holds a line break that starts a new line (an address list stays on one line) in "
                       "\"a@x.test\\r\\nRCPT TO:<evil@x.test>\"."),
              std::string::npos)
        << log;
  }
  EXPECT_FALSE(fs::exists(dir_ / "out" / "mail1.eml"));
}

// Comments leave the envelope's address, an encoded name is decoded before it is written again,
// and an attachment's name with quotes, a backslash, a semicolon or letters outside ASCII
// arrives as itself.
TEST_F(CdoScript, CommentsEncodedNamesAndAttachmentNamesArriveAsMeant) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartSink(peer, {}));
  const std::vector<std::string> files{"a\"b\\c;d=e.txt", "Gr\xC3\xB6\xC3\x9F" "e Q1.txt"};
  std::string script = HeaderScript(peer.Port(), VbText("Desk <desk @ x.test (sales)>"),
                                    VbText("Ann <rcpt(comment)@example.test>, =?UTF-8?B?w6k=?= <x@y.test>"), "\"Q1\"");
  for (const auto& file : files) {
    std::ofstream(dir_ / file) << "attached";
    // Each insertion goes directly before Send, so the attachments keep the order of files. VbText
    // doubles the quote in the first name, which would otherwise end the literal.
    script.insert(script.find("m.Send"), "m.AddAttachment " + VbText((dir_ / file).string()) + "\r\n");
  }
  ASSERT_EQ(RunScript(script), 1) << ReadAll(dir_ / "send.log");
  const std::string summary = Summary(dir_ / "out" / "mail1.eml");
  // The " md5" after each file name proves that the name ends there and was not cut short or
  // extended.
  for (const std::string& expected : std::vector<std::string>{"X-From: desk@x.test\n", "X-To: rcpt@example.test,x@y.test\n", "From: Desk <desk@x.test>\n",
                                      "To: Ann <rcpt@example.test>, \xC3\xA9 <x@y.test>\n", "file=" + files[0] + " md5",
                                      "file=" + files[1] + " md5"}) {
    EXPECT_NE(summary.find(expected), std::string::npos) << expected << "\n" << summary;
  }
  // The summary shows names decoded, so the stored bytes are searched as well: the second name
  // must go out as an encoded word again.
  EXPECT_NE(ReadAll(dir_ / "out" / "mail1.eml").find("To: Ann <rcpt@example.test>, =?UTF-8?B?w6k=?= <x@y.test>\r\n"), std::string::npos);
}

// A server that stops answering at any step ends the sending within the configured bound,
// naming the step.
TEST_F(CdoScript, AStalledStepEndsWithinItsBoundNamingTheStep) {
  // step is passed to the fixture to say where it stops answering; said is the part of the error
  // that must name that point. The RCPT row repeats the address given to HeaderScript below.
  const struct {
    const char* step;
    const char* said;
  } cases[] = {
      {"greeting", "before it greeted"},
      {"EHLO", "at the greeting (EHLO)"},
      {"MAIL", "at the sender (MAIL FROM)"},
      {"RCPT", "at the recipient a@y.test (RCPT TO)"},
      {"DATA", "before taking the message (DATA)"},
      {"END", "after the message was sent, before confirming it (it may have arrived)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    LoopbackPeer peer;
    ASSERT_TRUE(peer.Start({"/usr/bin/python3", std::string(MAIL_TEST_DIR) + "/stalling_smtp_fixture.py", c.step}, dir_ / "stall.out"));
    std::string script = HeaderScript(peer.Port(), "\"d@x.test\"", "\"a@y.test\"", "\"Q1\"");
    // Placed before m.From, so the one-second limit is set well before Send. It replaces the
    // default of 30 seconds, which each row would otherwise have to wait out.
    script.insert(script.find("m.From"),
                  "m.Configuration.Fields.Item(\"http://schemas.microsoft.com/cdo/configuration/smtpconnectiontimeout\") = 1\r\n");
    EXPECT_EQ(RunScript(script), 65);
    const std::string log = ReadAll(dir_ / "send.log");
    EXPECT_NE(log.find("The server did not answer within 1 second " + std::string(c.said) + "."), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace pelmaris::mail
