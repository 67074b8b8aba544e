#pragma once
// What the help commands must open: the help page of this build tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/percent_encoding.h"

// The address names the users' help page of this build tree, which exists.
inline void ExpectHelpPage(const std::string& address) {
  const std::string scheme = "file://";
  ASSERT_EQ(address.rfind(scheme, 0), 0u) << address;
  const std::filesystem::path page = pelmaris::core::PercentDecode(CString(address.substr(scheme.size()))).ToUtf8();
  const std::filesystem::path built = std::filesystem::path(PELMARIS_BIN_DIR).parent_path() / "share/doc/pelmaris/index.html";
  ASSERT_TRUE(std::filesystem::is_regular_file(page)) << address;
  EXPECT_TRUE(std::filesystem::equivalent(page, built)) << address;
  std::ifstream in(page);
  const std::string html(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(html.find("<title>Pelmaris for Linux</title>"), std::string::npos);
  EXPECT_NE(html.find("<table>"), std::string::npos);  // the page's tables are rendered
  // A user's page: what the programs do and what a result means, not how to build them.
  for (const char* topic : {"Pelmaris Tasks", "Scheduling a rebuild", "What Last Result means", "Where the logs are",
                            "What the suite does not do"}) {
    EXPECT_NE(html.find(topic), std::string::npos) << topic;
  }
  for (const char* developer_text : {"scripts/test", "Layout", "-DCMAKE_BUILD_TYPE"}) {
    EXPECT_EQ(html.find(developer_text), std::string::npos) << developer_text;
  }
}
