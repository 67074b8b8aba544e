/*
 * Checks that publishing settings for mail, blog, FTP and copy load with the right defaults,
 * survive a save and reload, and yield the right task values and reply address. The tests share
 * one fixture class, but GoogleTest builds a new instance for each test, so each has its own
 * TempHome. The save tests reload from storage instead of trusting the struct they filled.
 */
#include <gtest/gtest.h>

#include "dashboard/engine/PublishSettings.h"
#include "dashboard/engine/tests/engine_test_support.h"
#include "platform/core/profile.h"

namespace {

class PublishSettings : public ::testing::Test {
 protected:
  // The mail defaults contain this name, at the end of the subject and as the sender, so it must
  // be set before the settings are loaded.
  void SetUp() override { pelmaris::core::SetProfileName(u"Pelmaris Dashboard"); }
  TempHome home_;
};

TEST_F(PublishSettings, FreshProfileDefaults) {
  const MailSettings mail = LoadMailSettings(false);
  EXPECT_EQ(mail.subject, CString(u"[pelmarisvariable:projectname] - Pelmaris Dashboard"));
  EXPECT_EQ(mail.server, CString(kPublicSmtpHost));
  EXPECT_TRUE(mail.ssl);
  EXPECT_FALSE(mail.noAuthentication);
  EXPECT_EQ(mail.from, CString(u"Pelmaris Dashboard"));
  EXPECT_EQ(mail.sendMethod, 0);
  EXPECT_TRUE(mail.to.IsEmpty() && mail.port.IsEmpty() && mail.password.IsEmpty());
  EXPECT_TRUE(LoadMailSettings(true).subject.IsEmpty());
  const FtpSettings ftp = LoadFtpSettings();
  EXPECT_EQ(ftp.destFile, CString(u"/[pelmarisvariable:projectname].htm"));
  EXPECT_FALSE(ftp.ssl || ftp.uploadDependencies);
  const CopySettings copy = LoadCopySettings();
  EXPECT_TRUE(copy.destFile.IsEmpty());
  EXPECT_FALSE(copy.copyDependencies);
}

// The blog is saved last, so a recipient key shared by both sections would show up as the mail
// recipient being overwritten.
TEST_F(PublishSettings, BlogSavesBloggerSecretAndLeavesToAlone) {
  MailSettings mail = LoadMailSettings(false);
  mail.to = u"team@y.test";
  SaveMailSettings(mail, false);
  MailSettings blog = LoadMailSettings(true);
  blog.to = u"secret@blog.test";
  SaveMailSettings(blog, true);
  EXPECT_EQ(LoadMailSettings(false).to, CString(u"team@y.test"));
  EXPECT_EQ(LoadMailSettings(true).to, CString(u"secret@blog.test"));
  const TaskMap task = MailTaskMap(blog, true, u"r@x");
  CString value;
  EXPECT_FALSE(task.Lookup(u"sendMethod", value));
  ASSERT_TRUE(task.Lookup(u"typetask", value));
  EXPECT_EQ(value, CString(u"blogger"));
}

TEST_F(PublishSettings, PasswordsAreSavedPerSection) {
  FtpSettings ftp = LoadFtpSettings();
  ftp.password = u"ftp-pw";
  SaveFtpSettings(ftp);
  MailSettings mail = LoadMailSettings(false);
  mail.username = u"me";
  mail.password = u"smtp-pw";
  SaveMailCredentials(mail);
  // Read back only after both saves: with a shared key, this would return "smtp-pw".
  EXPECT_EQ(LoadFtpSettings().password, CString(u"ftp-pw"));
  EXPECT_EQ(LoadMailSettings(false).password, CString(u"smtp-pw"));
}

TEST_F(PublishSettings, ReplyToRulesTable) {
  const struct {
    const char16_t* server;
    const char16_t* user;
    const char16_t* reply;
    bool account_given;
    const char16_t* expected;
    bool proceeds;
  } cases[] = {
      {kPublicSmtpHost, u"ann", u"", false, u"ann@gmail.com", true},
      {kPublicSmtpHost, u"ann@x.test", u"", false, u"ann@x.test", true},
      {kPublicSmtpHost, u"ann", u"@x", false, u"@x@gmail.com", true},
      {kPublicSmtpHost, u"ann", u"b@y.test", false, u"b@y.test", true},
      {kPublicSmtpHost, u"", u"", true, u"asked@gmail.com", true},
      {kPublicSmtpHost, u"", u"", false, u"", false},
      {u"mx.test", u"ann", u"", false, kNoReplyAddress, true},
      {u"mx.test", u"", u"b", false, u"b", true},
  };
  for (const auto& c : cases) {
    MailSettings mail;
    mail.server = c.server;
    mail.username = c.user;
    mail.replyTo = c.reply;
    CString reply;
    const bool proceeds = DeriveReplyTo(
        mail,
        [&](CString& user, CString& password) {
          // Stands for a declined account prompt, which must make DeriveReplyTo return false.
          if (!c.account_given) return false;
          user = u"asked";
          password = u"pw";
          return true;
        },
        reply);
    EXPECT_EQ(proceeds, c.proceeds) << CString(c.user).ToUtf8();
    if (proceeds) { EXPECT_EQ(reply, CString(c.expected)) << CString(c.user).ToUtf8() << " / " << CString(c.reply).ToUtf8(); }
  }
}

}  // namespace
