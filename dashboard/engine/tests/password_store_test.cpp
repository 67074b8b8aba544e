#include <gtest/gtest.h>

#include "dashboard/engine/PasswordStore.h"
#include "dashboard/engine/tests/engine_test_support.h"
#include "platform/core/profile.h"

namespace {

TEST(PasswordStore, RoundTripsPerSectionAtAnyLengthAndNeverInTheClear) {
  TempHome home;
  pelmaris::core::SetProfileName(u"Pelmaris Dashboard");
  EXPECT_EQ(LoadProfilePassword(L"SMTP"), CString()) << "nothing stored yet";
  const std::wstring long_password(300, L'x');
  ASSERT_TRUE(SaveProfilePassword(L"s\u00e9cret \"smtp\"", L"SMTP"));
  ASSERT_TRUE(SaveProfilePassword(long_password.c_str(), L"FTP"));
  EXPECT_EQ(LoadProfilePassword(L"SMTP"), CString(L"s\u00e9cret \"smtp\""));
  EXPECT_EQ(LoadProfilePassword(L"FTP"), CString(long_password));
  ASSERT_TRUE(SaveProfilePassword(L"", L"FTP"));
  EXPECT_EQ(LoadProfilePassword(L"FTP"), CString());
  EXPECT_EQ(LoadProfilePassword(L"SMTP"), CString(L"s\u00e9cret \"smtp\""));

  const std::string registry = ReadBytes(CString((home.Path() / "config" / "pelmaris" / "registry").string()));
  ASSERT_FALSE(registry.empty());
  const std::string clear_utf16("s\0\xe9\0c\0r\0e\0t\0", 12);
  EXPECT_EQ(registry.find(clear_utf16), std::string::npos);
  EXPECT_EQ(registry.find("cret"), std::string::npos);
}

}  // namespace
