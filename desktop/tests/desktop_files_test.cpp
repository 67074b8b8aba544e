// The suite's desktop files installed into a prefix of their own by `cmake --install`, and the
// desktop's tools (shared-mime-info, xdg-mime; gio for GNOME's file types) reading them there.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dashboard/shell/RegisterShellFileTypes.h"
#include "platform/core/process.h"
#include "platform/core/tests/missing_peer.h"

namespace {

namespace fs = std::filesystem;

// Reads bytes unchanged, without newline conversion. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test its own root under /tmp with an installed prefix and the user's data and config
// folders. The XDG variables are set in the test process itself, so RegisterShellFileTypes, which
// runs in it, sees the same folders as the tools started by Run.
class DesktopFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char pattern[] = "/tmp/pelmaris-desktop-XXXXXX";
    root_ = ::mkdtemp(pattern);
    // Checked before the installation, but after root_ is set, since Run writes its output file
    // there.
    const std::vector<std::vector<std::string>> tools = {{"xdg-mime", "--version"}, {"gio", "--version"}, {"update-mime-database", "-v"}};
    for (const auto& tool : tools) {
      if (Run(tool) != 0) PELMARIS_MISSING_PEER(tool.front());
    }
    ASSERT_EQ(Run({PELMARIS_CMAKE, "--install", PELMARIS_BUILD_DIR, "--prefix", Prefix().string(), "--component", "desktop"}), 0)
        << output_;
    // The entries name the installed programs, which the desktop requires to exist.
    fs::create_directories(Prefix() / "bin");
    for (const char* program : {"tarnwick", "brisova", "dashboard", "task"}) {
      fs::create_symlink(fs::path(PELMARIS_BIN_DIR) / program, Prefix() / "bin" / program);
    }
    ::setenv("XDG_DATA_DIRS", (Prefix() / "share").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
  }
  // remove_all deletes the symbolic links in bin without following them, so the build's programs
  // stay.
  void TearDown() override { fs::remove_all(root_); }

  fs::path Prefix() const { return root_ / "prefix"; }

  // The program's exit code; what it printed is in output_.
  int Run(const std::vector<std::string>& argv, const std::vector<std::pair<CString, CString>>& environment = {}) {
    pelmaris::core::ProcessOptions options;
    for (const std::string& arg : argv) options.argv.emplace_back(arg);
    options.environment = environment;
    options.stdout_file = CString((root_ / "out.txt").string());
    // Errors go into the same file, so the messages of failed assertions that print output_
    // include them.
    options.stderr_to_stdout = true;
    options.stdin_text = std::string();
    pelmaris::core::Process process;
    // -1 stands for a program that did not start, so a missing tool looks like any other failure
    // to the callers.
    const int code = process.Start(options) ? process.Wait() : -1;
    output_ = ReadAll(root_ / "out.txt");
    while (!output_.empty() && (output_.back() == '\n' || output_.back() == '\r')) output_.pop_back();
    return code;
  }

  fs::path root_;
  std::string output_;
};

TEST_F(DesktopFiles, EveryTypeIsKnownAndOpensInItsProgram) {
  // Two extensions lead to the same project type, and some names hold a blank, a percent sign or a
  // letter outside ASCII, which must not disturb the lookup.
  const struct {
    const char* file;
    const char* type;
    const char* entry;
  } cases[] = {
      {"Sales Ø.cubproj", "application/x-pelmaris-project", "pelmaris-tarnwick.desktop"},
      {"old.olap", "application/x-pelmaris-project", "pelmaris-tarnwick.desktop"},
      {"Sales 100%.cub", "application/x-pelmaris-cube", "pelmaris-brisova.desktop"},
      {"Sales.dashboard", "application/x-pelmaris-dashboard", "pelmaris-dashboard.desktop"},
      {"Nightly.task", "application/x-pelmaris-task", "pelmaris-task.desktop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path file = root_ / c.file;
    // The length is explicit because the text holds a null: 11 characters, the written null and
    // the literal's own terminator make 13. Such content says nothing of the type, so the name has
    // to decide.
    std::ofstream(file, std::ios::binary) << std::string("\x01\x02 not text\x00", 13);
    // GNOME's way asks gio, which reads the installed MIME package.
    ASSERT_EQ(Run({"xdg-mime", "query", "filetype", file.string()}, {{u"XDG_CURRENT_DESKTOP", u"GNOME"}}), 0) << output_;
    EXPECT_EQ(output_, c.type);
    ASSERT_EQ(Run({"xdg-mime", "query", "default", c.type}), 0) << output_;
    EXPECT_EQ(output_, c.entry);
  }
  const std::string entry = ReadAll(Prefix() / "share/applications/pelmaris-dashboard.desktop");
  // The newlines at both ends make this match a whole line, with the full path of the installed
  // program and nothing after %f.
  EXPECT_NE(entry.find("\nExec=" + (Prefix() / "bin/dashboard").string() + " %f\n"), std::string::npos) << entry;
  EXPECT_TRUE(fs::is_regular_file(Prefix() / "share/icons/hicolor/scalable/apps/pelmaris-dashboard.svg"));
}

TEST_F(DesktopFiles, AProgramPathWithBlanksOrQuotesIsQuotedInItsEntry) {
  const fs::path odd = root_ / "Pelmaris \"$1\" Ø";
  ASSERT_EQ(Run({PELMARIS_CMAKE, "--install", PELMARIS_BUILD_DIR, "--prefix", odd.string(), "--component", "desktop"}), 0) << output_;
  const std::string entry = ReadAll(odd / "share/applications/pelmaris-task.desktop");
  // In the file two backslashes stand before each quote and before the dollar sign: quoting in
  // Exec asks for one, and the desktop entry's string format doubles it. The C++ literal doubles
  // them once more.
  const std::string quoted = "\"" + root_.string() + "/Pelmaris \\\\\"\\\\$1\\\\\" Ø/bin/task\"";
  EXPECT_NE(entry.find("\nExec=" + quoted + " %f\n"), std::string::npos) << entry;
}

TEST_F(DesktopFiles, TheDashboardBecomesTheDefaultOnlyWhereTheUserHasNone) {
  // The list in the user's config folder, where xdg-mime stores the defaults it is told to set.
  const fs::path user_list = root_ / "config/mimeapps.list";
  const std::string type = CString(kDashboardMimeType).ToUtf8();
  // Not installed (a build tree's run): the user's settings are not touched.
  ::setenv("XDG_DATA_DIRS", (root_ / "nothing").c_str(), 1);
  RegisterShellFileTypes();
  EXPECT_FALSE(fs::exists(user_list));

  ::setenv("XDG_DATA_DIRS", (Prefix() / "share").c_str(), 1);
  RegisterShellFileTypes();
  ASSERT_EQ(Run({"xdg-mime", "query", "default", type}), 0);
  EXPECT_EQ(output_, "pelmaris-dashboard.desktop");

  // The user's own choice stays.
  fs::create_directories(root_ / "data/applications");
  // The chosen program needs an entry of its own that names the type, so it is written before
  // xdg-mime is told to use it.
  std::ofstream(root_ / "data/applications/other.desktop") << "[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\nMimeType=" << type
                                                           << ";\n";
  ASSERT_EQ(Run({"xdg-mime", "default", "other.desktop", type}), 0) << output_;
  // The whole file is kept for comparison, so any rewriting by the later calls is noticed, even
  // one that leaves the default as it is.
  const std::string chosen = ReadAll(user_list);
  RegisterShellFileTypes();
  EXPECT_EQ(ReadAll(user_list), chosen);
  ASSERT_EQ(Run({"xdg-mime", "query", "default", type}), 0);
  EXPECT_EQ(output_, "other.desktop");

  // Without xdg-mime the start goes on.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (root_ / "nothing").c_str(), 1);
  // PATH now names a folder that was never created, so xdg-mime cannot be found. The call has to
  // return and leave the user's list as it was.
  RegisterShellFileTypes();
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(ReadAll(user_list), chosen);
}

}  // namespace
