#pragma once
// What the help commands must open: the help page of this build tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/percent_encoding.h"

// The address names the rendered README of this build tree, which exists.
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
  EXPECT_NE(html.find("<table>"), std::string::npos);  // the README's tables are rendered
}
