/*
 * Checks the file-backed registry and the profile functions built on it: value types, key order,
 * case, file modes, damage, nesting depth and two processes writing at once. The registry tests
 * work on a user file and a machine file inside a temporary folder. They write through one
 * Registry object and mostly read through a new one, so that the answers come from disk. The
 * profile tests reach the same user file by another way, through XDG_CONFIG_HOME and the
 * process-wide registry. Damaged input is written as raw bytes and must still be there, byte for
 * byte, after reads and writes have failed.
 */
#include "platform/core/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/profile.h"
#include "platform/core/ui_services.h"

namespace pelmaris::core {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Creates the parent folders first, since the fixture makes just the top one. The temporary stream
// closes at the end of the statement, so the bytes are in the file when the function returns.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Neither file exists after SetUp, so a test starts from an empty registry unless it writes one of
// them itself.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/registry_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // This is the place the registry uses when XDG_CONFIG_HOME is the "config" folder, which
    // ProfileTest relies on.
    user_file_ = folder_ / "config" / "pelmaris" / "registry";
    machine_file_ = folder_ / "etc" / "registry";
  }
  void TearDown() override { fs::remove_all(folder_); }

  Registry Open() const { return Registry(user_file_, machine_file_); }

  fs::path folder_;
  fs::path user_file_;
  fs::path machine_file_;
};

TEST_F(RegistryTest, EachValueTypeSurvivesTheFile) {
  // The awkward rows aim at the file format. The text holds blanks, a backslash, line ends and
  // lines that look like the format's own END and K records; the binary row holds the bytes of a
  // newline, a blank and a backslash. A lone surrogate has no valid UTF-8 form and must still come
  // back unchanged.
  const struct {
    const char* name;
    RegistryValue value;
  } kRows[] = {
      {"empty text", RegistryValue::String(u"")},
      {"plain text", RegistryValue::String(u"C:/data/cube.cub")},
      {"awkward text", RegistryValue::String(u"a b\\c\r\n\tEND\nK x\u00e9\u4e2d")},
      {"lone surrogate", RegistryValue::String(std::u16string(1, char16_t(0xD800)))},
      {"dword zero", RegistryValue::DWord(0)},
      {"dword max", RegistryValue::DWord(0xFFFFFFFFu)},
      {"empty binary", RegistryValue::Binary({})},
      {"binary", RegistryValue::Binary({0x00, 0xFF, 0x0A, 0x20, 0x5C})},
  };
  {
    // The writing object goes out of scope before the file is opened again, so the values compared
    // below have been through the file.
    Registry registry = Open();
    for (const auto& row : kRows) registry.SetValue(u"Software\\Pelmaris\\Test", CString(row.name), row.value);
  }
  Registry reopened = Open();
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    std::optional<RegistryValue> value = reopened.QueryValue(RegistryRoot::CurrentUser, u"Software\\Pelmaris\\Test", CString(row.name));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, row.value);
  }
  EXPECT_FALSE(reopened.QueryValue(RegistryRoot::CurrentUser, u"Software\\Pelmaris\\Test", u"missing"));
  EXPECT_FALSE(reopened.QueryValue(RegistryRoot::CurrentUser, u"Software\\Missing", u"plain text"));
}

TEST_F(RegistryTest, FileIsPrivateToTheUser) {
  // The folders above the file do not exist yet, so this one write has to create them as well, and
  // the modes of both the file and its folder are checked.
  Open().SetValue(u"Software\\Pelmaris", u"x", RegistryValue::DWord(1));
  struct stat info {};
  ASSERT_EQ(stat(user_file_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(user_file_.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(RegistryTest, KeysAndValuesKeepInsertionOrderAndIgnoreCase) {
  Registry registry = Open();
  // The names are not in alphabetical order, so a sorted listing would show up as a wrong order
  // below.
  for (const char16_t* key : {u"Zeta", u"alpha", u"Mid"}) registry.CreateKey(CString(u"Software\\") + key);
  // Deep lies one level further down and must not turn up when the direct subkeys of Software are
  // listed.
  registry.SetValue(u"Software\\Mid\\Deep", u"z", RegistryValue::DWord(1));
  for (const char16_t* name : {u"second", u"first", u"third"}) registry.SetValue(u"Software\\ALPHA", name, RegistryValue::String(name));
  registry.SetValue(u"software\\alpha", u"FIRST", RegistryValue::DWord(7));  // replaces in place

  Registry reopened = Open();
  EXPECT_EQ(reopened.EnumKeys(RegistryRoot::CurrentUser, u"Software"), (std::vector<CString>{u"Zeta", u"alpha", u"Mid"}));
  // The path differs in case and ends in a backslash, and still has to find the key created as
  // "alpha".
  std::vector<RegistryNamedValue> values = reopened.EnumValues(RegistryRoot::CurrentUser, u"SOFTWARE\\Alpha\\");
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].first, u"second");
  // The later write as "FIRST" changed the type and data but kept the position and the spelling of
  // the first write.
  EXPECT_EQ(values[1].first, u"first");
  EXPECT_EQ(values[1].second, RegistryValue::DWord(7));
  EXPECT_EQ(values[2].first, u"third");
  EXPECT_TRUE(reopened.KeyExists(RegistryRoot::CurrentUser, u"software\\mid\\deep"));
  EXPECT_TRUE(reopened.EnumKeys(RegistryRoot::CurrentUser, u"Software\\Nothing").empty());

  EXPECT_TRUE(reopened.DeleteValue(u"Software\\alpha", u"Second"));
  EXPECT_FALSE(reopened.DeleteValue(u"Software\\alpha", u"second"));
  // Deleting a key takes its subkeys with it, which the check on Mid\Deep below confirms.
  EXPECT_TRUE(reopened.DeleteKey(u"Software\\Mid"));
  EXPECT_FALSE(reopened.DeleteKey(u"Software\\Mid"));
  EXPECT_FALSE(reopened.KeyExists(RegistryRoot::CurrentUser, u"Software\\Mid\\Deep"));
  EXPECT_EQ(reopened.EnumKeys(RegistryRoot::CurrentUser, u"Software"), (std::vector<CString>{u"Zeta", u"alpha"}));
  EXPECT_EQ(reopened.EnumValues(RegistryRoot::CurrentUser, u"Software\\alpha").size(), 2u);
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceKeepEachOthersKeys) {
  constexpr int kWrites = 40;
  // Opens its own Registry, so after the fork each process works through a separate object. For
  // all keys to survive, SetValue has to take in what the other process saved meanwhile and not
  // write back an older state of the file.
  auto write_keys = [this](const char* prefix) {
    Registry registry = Open();
    for (int idx = 0; idx < kWrites; ++idx) {
      registry.SetValue(CString(std::string("Software\\") + prefix + std::to_string(idx)), u"n", RegistryValue::DWord(idx));
    }
  };
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child must not return into gtest, or it would go on to run the remaining tests a second
  // time. Exceptions are caught for the same reason, and _exit skips the exit handlers and
  // buffered output inherited from the parent.
  if (child == 0) {
    try {
      write_keys("child");
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  // The parent writes before it waits, so that the two sets of writes can overlap.
  write_keys("parent");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  Registry registry = Open();
  // 40 keys from each process make 80; a lower count means one writer overwrote the other.
  EXPECT_EQ(registry.EnumKeys(RegistryRoot::CurrentUser, u"Software").size(), 2u * kWrites);
  for (int idx = 0; idx < kWrites; ++idx) {
    for (const char* prefix : {"child", "parent"}) {
      SCOPED_TRACE(std::string(prefix) + std::to_string(idx));
      EXPECT_EQ(registry.QueryValue(RegistryRoot::CurrentUser, CString(std::string("Software\\") + prefix + std::to_string(idx)), u"n"),
                RegistryValue::DWord(idx));
    }
  }
}

// "K 1 k0", "K 2 k1", ...: one key in each of `depth` levels.
std::string NestedKeys(int depth) {
  std::string records;
  // NestedKeys(2) gives the two lines "K 1 k1" and "K 2 k2", each key being the parent of the
  // next.
  for (int level = 1; level <= depth; ++level) records += "K " + std::to_string(level) + " k" + std::to_string(level) + "\n";
  return records;
}

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int idx = 0; idx < times; ++idx) out += text;
  return out;
}

TEST_F(RegistryTest, DamagedFileIsReportedAndLeftIntact) {
  const struct {
    const char* name;
    std::string content;
    const char* message_part;
  } kRows[] = {
      {"not ours", "[HKEY_CURRENT_USER]\n", "damaged (line 1"},
      {"empty", "", "empty file"},
      {"cut short", "PELMARIS-REGISTRY 1\nK Software\nV a D 1\n", "ends early"},
      {"bad escape", "PELMARIS-REGISTRY 1\nK Soft\\qware\nEND\n", "line 2"},
      {"bad number", "PELMARIS-REGISTRY 1\nK Software\nV a D 99999999999\nEND\n", "line 3"},
      {"odd hex", "PELMARIS-REGISTRY 1\nK Software\nV a B abc\nEND\n", "line 3"},
      {"after end", "PELMARIS-REGISTRY 1\nEND\nK x\n", "after the end"},
      {"newer version", "PELMARIS-REGISTRY 3\nEND\n", "another version"},
      // A fuzzed file: one key 30,000 levels deep in 60 KB.
      {"deep full path", "PELMARIS-REGISTRY 1\nK" + Repeated(" a", 30000) + "\nEND\n", "more than 512 levels deep"},
      {"deep keys", "PELMARIS-REGISTRY 2\n" + NestedKeys(513) + "END\n", "line 514: keys nested more than 512 levels deep"},
      {"key without parent", "PELMARIS-REGISTRY 2\nK 1 a\nK 3 b\nEND\n", "line 3: a key without its parent"},
      {"bad depth", "PELMARIS-REGISTRY 2\nK x a\nEND\n", "bad key depth"},
      {"depth zero", "PELMARIS-REGISTRY 2\nK 0 a\nEND\n", "without its parent"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    WriteBytes(user_file_, row.content);
    // Opening stands outside the try block, so it must succeed even on a damaged file; the error
    // is due at the first query.
    Registry registry = Open();
    try {
      registry.QueryValue(RegistryRoot::CurrentUser, u"Software", u"a");
      ADD_FAILURE() << "read did not fail";
    } catch (const RegistryError& error) {
      std::string message = error.what();
      // The message has to name the file as well as the fault, so that the user can find what to
      // repair.
      EXPECT_NE(message.find(user_file_.string()), std::string::npos) << message;
      EXPECT_NE(message.find(row.message_part), std::string::npos) << message;
    }
    // A write must fail too. Saving over a file that could not be read would replace the user's
    // settings with the one new value, which is why the bytes are compared afterwards.
    EXPECT_THROW(registry.SetValue(u"Software", u"b", RegistryValue::DWord(2)), RegistryError);
    EXPECT_THROW(registry.DeleteKey(u"Software"), RegistryError);
    EXPECT_EQ(ReadBytes(user_file_), row.content);
  }
}

// Each key is written once: a deep chain costs a line per key, not its whole path per key.
TEST_F(RegistryTest, EachKeyIsWrittenOnceAndDepthIsBounded) {
  // A version 1 file as the starting point. The V line before the first K belongs to the root key,
  // which is queried below with an empty path.
  WriteBytes(user_file_, "PELMARIS-REGISTRY 1\nV top D 1\nK Software Old\nV a S x\nK Software Old Child\nEND\n");
  constexpr int kDepth = 512;
  CString deep = u"Software\\Deep";
  // Software is level 1 and Deep is level 2, so adding k3 to k512 makes the chain exactly 512
  // levels, the deepest allowed.
  for (int level = 3; level <= kDepth; ++level) deep += CString(u"\\k") + CString(std::to_string(level));
  Registry registry = Open();
  registry.SetValue(deep, u"leaf", RegistryValue::DWord(7));
  const std::string written = ReadBytes(user_file_);
  // One write is enough to turn the whole file into version 2, including the keys read from
  // version 1.
  EXPECT_EQ(written.substr(0, written.find('\n')), "PELMARIS-REGISTRY 2");
  // The limit is 20 * 512 = 10,240 bytes. Writing the whole path for each key of this chain would
  // take well over half a million.
  EXPECT_LT(written.size(), 20u * kDepth) << "a key path is repeated";

  Registry reopened = Open();
  EXPECT_EQ(reopened.QueryValue(RegistryRoot::CurrentUser, deep, u"leaf"), RegistryValue::DWord(7));
  EXPECT_EQ(reopened.QueryValue(RegistryRoot::CurrentUser, u"", u"top"), RegistryValue::DWord(1));
  EXPECT_EQ(reopened.QueryValue(RegistryRoot::CurrentUser, u"Software\\Old", u"a"), RegistryValue::String(u"x"));
  EXPECT_TRUE(reopened.KeyExists(RegistryRoot::CurrentUser, u"Software\\Old\\Child"));
  EXPECT_EQ(reopened.EnumKeys(RegistryRoot::CurrentUser, u"Software"), (std::vector<CString>{u"Old", u"Deep"}));

  // One level more is refused and changes nothing.
  EXPECT_THROW(registry.SetValue(deep + u"\\more", u"leaf", RegistryValue::DWord(8)), RegistryError);
  EXPECT_THROW(registry.CreateKey(deep + u"\\more"), RegistryError);
  // The refusal has to come before anything is saved; a file rewritten with part of the new path
  // would differ here.
  EXPECT_EQ(ReadBytes(user_file_), written);
}

TEST_F(RegistryTest, MachineAndClassesRootAreReadOnlySources) {
  WriteBytes(machine_file_, "PELMARIS-REGISTRY 1\nK SOFTWARE ORACLE KEY_Home1\nV ORACLE_HOME_NAME S Home1\nEND\n");
  // Entries of the classes root are registered by the running program and not read from either
  // file.
  RegisterClassesRootValue(u"Test.Application\\CurVer", u"", RegistryValue::String(u"Test.Application.16"));
  RegisterClassesRootKey(u"TEST.PROVIDER.2");

  Registry registry = Open();
  EXPECT_EQ(registry.EnumKeys(RegistryRoot::LocalMachine, u"SOFTWARE\\ORACLE"), std::vector<CString>{u"KEY_Home1"});
  EXPECT_EQ(registry.QueryValue(RegistryRoot::LocalMachine, u"SOFTWARE\\ORACLE\\KEY_Home1", u"oracle_home_name"),
            RegistryValue::String(u"Home1"));
  EXPECT_EQ(registry.QueryValue(RegistryRoot::ClassesRoot, u"test.application\\CurVer", u""),
            RegistryValue::String(u"Test.Application.16"));
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::ClassesRoot, u"Test.Provider.2"));
  EXPECT_FALSE(registry.KeyExists(RegistryRoot::ClassesRoot, u"Missing.Provider"));
  // Writes land in the user's file only.
  registry.SetValue(u"SOFTWARE\\ORACLE", u"x", RegistryValue::DWord(1));
  // The same path now exists in both places, and the user's value must not show through the
  // machine root.
  EXPECT_FALSE(registry.QueryValue(RegistryRoot::LocalMachine, u"SOFTWARE\\ORACLE", u"x"));
  // A machine file that does not exist counts as having no keys and is not an error.
  EXPECT_FALSE(Registry(user_file_, folder_ / "none").KeyExists(RegistryRoot::LocalMachine, u"SOFTWARE"));
}

TEST(RegistryRootTest, ParsesTheUsualNames) {
  // The whole text must be a root name, in long or short form and in either case. A root followed
  // by a path, such as HKCU\Software, is not accepted.
  const struct {
    const char16_t* text;
    std::optional<RegistryRoot> root;
  } kRows[] = {
      {u"HKCU", RegistryRoot::CurrentUser},        {u"hkey_current_user", RegistryRoot::CurrentUser},
      {u"HKLM", RegistryRoot::LocalMachine},       {u"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot},
      {u"HKCU\\Software", std::nullopt},           {u"", std::nullopt},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(CString(row.text).ToUtf8());
    EXPECT_EQ(ParseRegistryRoot(row.text), row.root);
  }
}

// Profiles go through the process-wide registry, which follows XDG_CONFIG_HOME.
class ProfileTest : public RegistryTest {
 protected:
  void SetUp() override {
    // The base class goes first because it creates folder_, which the variable set below points
    // into.
    RegistryTest::SetUp();
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // An unset variable is remembered as empty text, which TearDown takes as the sign to unset it
    // again.
    old_config_ = old ? old : "";
    setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
    SetProfileName(u"tarnwick");
    // The message list is shared by the process, so it is emptied here to let tests count their
    // own messages.
    GetHeadlessUiServices().ClearMessages();
  }
  void TearDown() override {
    if (old_config_.empty()) {
      unsetenv("XDG_CONFIG_HOME");
    } else {
      setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
    }
    // The folder is removed last, after the environment has stopped pointing into it.
    RegistryTest::TearDown();
  }
  std::string old_config_;
};

TEST_F(ProfileTest, SettingsLiveUnderTheProgramsKey) {
  // Confirms that the profile functions below use the fixture's file and not the real settings of
  // whoever runs the test.
  EXPECT_EQ(Registry::DefaultUserFile(), user_file_);
  EXPECT_EQ(GetProfileInt(u"Settings", u"prefixWithSchemaName", 1), 1);
  EXPECT_EQ(GetProfileString(u"Link", u"Server", u"none"), u"none");
  EXPECT_FALSE(GetProfileBinary(u"Size", u"Placement"));

  // A negative number has to come back with its sign, although the registry's number type is an
  // unsigned 32-bit value.
  EXPECT_TRUE(WriteProfileInt(u"Settings", u"prefixWithSchemaName", -5));
  EXPECT_TRUE(WriteProfileString(u"Link", u"Server", u"db.example"));
  EXPECT_TRUE(WriteProfileBinary(u"Size", u"Placement", {1, 2, 3}));
  EXPECT_EQ(GetProfileInt(u"Settings", u"prefixWithSchemaName", 1), -5);
  EXPECT_EQ(GetProfileString(u"Link", u"Server"), u"db.example");
  EXPECT_EQ(GetProfileBinary(u"Size", u"Placement"), (std::vector<uint8_t>{1, 2, 3}));
  // Another type under the name gives the default, as in MFC.
  EXPECT_EQ(GetProfileInt(u"Link", u"Server", 42), 42);
  EXPECT_EQ(Registry::Current().QueryValue(RegistryRoot::CurrentUser, u"Software\\Pelmaris\\tarnwick\\Link", u"Server"),
            RegistryValue::String(u"db.example"));

  // A null value deletes the entry, so the next read falls back to its default. A null name, as
  // for Size below, deletes the whole section key.
  EXPECT_TRUE(WriteProfileString(u"Link", u"Server", nullptr));
  EXPECT_EQ(GetProfileString(u"Link", u"Server", u"gone"), u"gone");
  EXPECT_TRUE(WriteProfileString(u"Size", nullptr, nullptr));
  EXPECT_FALSE(Registry::Current().KeyExists(RegistryRoot::CurrentUser, u"Software\\Pelmaris\\tarnwick\\Size"));
  EXPECT_TRUE(GetHeadlessUiServices().GetMessages().empty());
}

TEST_F(ProfileTest, DamagedFileGivesDefaultsAndOneWarning) {
  // The END line is missing, so the file counts as cut short.
  const std::string damaged = "PELMARIS-REGISTRY 1\nK Software\n";
  WriteBytes(user_file_, damaged);
  // Unlike Registry, the profile functions do not throw: a read gives the default and a write
  // returns false.
  EXPECT_EQ(GetProfileInt(u"Settings", u"x", 3), 3);
  EXPECT_FALSE(WriteProfileInt(u"Settings", u"x", 4));
  EXPECT_EQ(ReadBytes(user_file_), damaged);
  std::vector<HeadlessUiServices::Message> messages = GetHeadlessUiServices().GetMessages();
  // Both the read and the write met the damage, but the user is told once.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].text.ToUtf8().find(user_file_.string()), std::string::npos);
}

}  // namespace
}  // namespace pelmaris::core
