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

}  // namespace
}  // namespace pelmaris::mail
