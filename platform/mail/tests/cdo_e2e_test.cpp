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

class CdoScript : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pelmaris_cdo_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
    std::ofstream(dir_ / "chart.png", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n-bytes-", 15);
    std::ofstream(dir_ / "notes.txt") << "attached";
  }
  void TearDown() override { fs::remove_all(dir_); }

  bool StartPeer(LoopbackPeer& peer, bool tls) {
    std::vector<std::string> argv{"/usr/bin/python3", "-W", "ignore", std::string(MAIL_TEST_DIR) + "/smtp_fixture.py", (dir_ / "out").string()};
    if (tls) {
      if (!testing_peers::MakeSelfSignedCertificate(dir_)) return false;
      argv.push_back((dir_ / "cert.pem").string());
      argv.push_back((dir_ / "key.pem").string());
    }
    return peer.Start(argv, dir_ / (tls ? "peer_tls.out" : "peer.out"));
  }

  std::string Script(int port, const std::string& password, const std::string& ssl) {
    const std::string ns = "http://schemas.microsoft.com/cdo/configuration/";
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

  bool StartSink(LoopbackPeer& peer, const std::vector<std::string>& options) {
    std::vector<std::string> argv{"/usr/bin/python3", "-W", "ignore", std::string(MAIL_TEST_DIR) + "/mail_sink_fixture.py", (dir_ / "out").string()};
    argv.insert(argv.end(), options.begin(), options.end());
    return peer.Start(argv, dir_ / "sink.out");
  }

  // One mail to each recipient in turn, without login, as a mailing one by one sends it.
  std::string MailingScript(int port, const std::vector<std::string>& recipients) {
    const std::string ns = "http://schemas.microsoft.com/cdo/configuration/";
    std::string script = "Set m = CreateObject(\"CDO.Message\")\r\n"
                         "m.Configuration.Fields.Item(\"" + ns + "smtpserver\") = \"127.0.0.1\"\r\n"
                         "m.Configuration.Fields.Item(\"" + ns + "smtpserverport\") = " + std::to_string(port) + "\r\n"
                         "m.From = \"J\xC3\xBCrgen M\xC3\xBCller <desk@ex\xC3\xA4mple.test>\"\r\n"
                         "m.Subject = \"Q1\"\r\n"
                         "m.HTMLBody = \"<table><tr><td>Plze\xC5\x88</td><td>1&nbsp;234,50</td></tr></table>\"\r\n";
    for (const auto& recipient : recipients) script += "m.To = \"" + recipient + "\"\r\nm.Send\r\n";
    return script + "WScript.Quit 1\r\n";
  }

  int RunScript(const std::string& text, const std::vector<std::pair<CString, CString>>& environment = {}) {
    std::ofstream(dir_ / "send.vbs", std::ios::binary) << text;
    core::ProcessOptions options;
    options.argv = {CString(std::string(PELMARIS_BIN_DIR) + "/cscript"), u"//nologo", CString((dir_ / "send.vbs").string())};
    options.stdout_file = CString((dir_ / "send.log").string());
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
    EXPECT_TRUE(process.Start(options));
    EXPECT_EQ(process.Wait(), 0);
    return ReadAll(dir_ / "summary.txt");
  }

  fs::path dir_;
};

TEST_F(CdoScript, SendsHtmlWithRelatedPictureAndAttachment) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartPeer(peer, false));
  ASSERT_EQ(RunScript(Script(peer.Port(), "p", "0")), 1) << ReadAll(dir_ / "send.log");
  const std::string summary = Summary(dir_ / "out" / "mail1.eml");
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
  EXPECT_NE(log.find("535"), std::string::npos) << log;
  EXPECT_EQ(log.find("secret-wrong"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "out" / "mail1.eml"));
}

TEST_F(CdoScript, ClosedPortRaisesAConnectionError) {
  int port = 0;
  {
    LoopbackPeer peer;
    ASSERT_TRUE(StartPeer(peer, false));
    port = peer.Port();
  }
  EXPECT_EQ(RunScript(Script(port, "p", "0")), 65);
  EXPECT_NE(ReadAll(dir_ / "send.log").find("onnect"), std::string::npos) << ReadAll(dir_ / "send.log");
}

TEST_F(CdoScript, SslOnOtherPortsRequiresStartTlsWithACheckedCertificate) {
  LoopbackPeer peer;
  ASSERT_TRUE(StartPeer(peer, true));
  const std::string script = Script(peer.Port(), "p", "1");
  EXPECT_EQ(RunScript(script), 65) << "an untrusted self-signed certificate must be refused";
  EXPECT_FALSE(fs::exists(dir_ / "out" / "mail1.eml"));
  EXPECT_EQ(RunScript(script, {{u"CURL_CA_BUNDLE", CString((dir_ / "cert.pem").string())}}), 1) << ReadAll(dir_ / "send.log");
  EXPECT_TRUE(fs::exists(dir_ / "out" / "mail1.eml"));
}

// Letters outside ASCII: the domain always goes out in its ASCII form; the name before the "@"
// only to a server that offers SMTPUTF8, declared on MAIL FROM; otherwise the run fails naming
// the address, and nothing is sent.
TEST_F(CdoScript, InternationalAddressesTable) {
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
    EXPECT_EQ(mail.rfind("X-From: desk@xn--exmple-cua.test\n" + std::string(c.envelope), 0), 0u) << mail;
    const std::size_t options_line = mail.find("X-Mail-Options:");
    const std::string options = mail.substr(options_line, mail.find('\n', options_line) - options_line);
    EXPECT_EQ(options.find(" SMTPUTF8") != std::string::npos, c.declared) << options;
    EXPECT_NE(mail.find(c.to_header), std::string::npos) << mail;
    EXPECT_NE(mail.find("\nFrom: =?UTF-8?B?SsO8cmdlbiBNw7xsbGVy?= <desk@xn--exmple-cua.test>\r\n"), std::string::npos) << mail;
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
      {"connection dropped after the second message", {"--drop", "2"}, {"a@y.test", "b@y.test", "c@y.test"},
       "The connection ended before the server answered (", 1},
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
    for (const char* stale : {"354", "221", "250"}) EXPECT_EQ(log.find(stale), std::string::npos) << stale << "\n" << log;
    EXPECT_TRUE(fs::exists(dir_ / "out" / ("mail" + std::to_string(c.delivered) + ".eml")));
    EXPECT_FALSE(fs::exists(dir_ / "out" / ("mail" + std::to_string(c.delivered + 1) + ".eml")));
  }
}

}  // namespace
}  // namespace pelmaris::mail
