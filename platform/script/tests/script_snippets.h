#pragma once
// Runs script snippets through the real engine: text in, output / error line / exit code out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/locale.h"
#include "platform/script/host.h"

namespace pelmaris::script::snippets {

struct Outcome {
  std::string out;
  std::string err;
  int exit_code;
};

inline Outcome RunSnippet(const std::string& text, const core::Locale& settings = core::Locale::Posix()) {
  core::ScopedLocale locale(settings);
  StringHost host;
  RunOptions options;
  options.script_path = u"t.vbs";
  RunResult result = RunScript(CString(text).Str(), host, options);
  return {host.out.ToUtf8(), host.err.ToUtf8(), result.exit_code};
}

struct Case {
  const char* script;
  const char* output;  // WScript.Echo lines joined by "|"
};

inline std::string Lines(std::string out) {
  std::string joined;
  std::size_t pos = 0;
  while (pos < out.size()) {
    std::size_t end = out.find("\r\n", pos);
    if (end == std::string::npos) end = out.size();
    if (!joined.empty() || pos > 0) joined += "|";
    joined += out.substr(pos, end - pos);
    pos = end + 2;
  }
  return joined;
}

inline void RunTable(const std::vector<Case>& cases) {
  for (const Case& row : cases) {
    SCOPED_TRACE(row.script);
    Outcome outcome = RunSnippet(row.script);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(Lines(outcome.out), row.output);
  }
}

}  // namespace pelmaris::script::snippets
