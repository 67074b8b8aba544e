// The cscript program end to end: files, encodings, options and exit codes.
#include <gtest/gtest.h>
#include <monetary.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/locale.h"
#include "platform/core/process.h"
#include "platform/core/registry.h"
#include "platform/core/tests/compiled_locales.h"
#include "platform/core/tests/missing_peer.h"

namespace {

namespace fs = std::filesystem;

class CscriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("cscript_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path Write(const std::string& name, const std::string& bytes) {
    fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }
  // Runs cscript with the arguments; returns the exit code, output in out/err.
  // merge_errors: standard error goes to out as well.
  int Cscript(const std::string& arguments, const std::string& environment = "", bool merge_errors = false) {
    std::string command = "cd '" + folder_.string() + "' && LC_ALL=C " + environment + "'" + std::string(PELMARIS_BIN_DIR) +
                          "/cscript' " + arguments + (merge_errors ? " >out.bin 2>&1" : " >out.bin 2>err.bin");
    int status = std::system(command.c_str());
    out = Read(folder_ / "out.bin");
    err = Read(folder_ / "err.bin");
    return WEXITSTATUS(status);
  }

  fs::path folder_;
  std::string out;
  std::string err;
};

std::string Utf16Le(const std::string& ascii) {
  std::string bytes;
  for (char ch : ascii) {
    bytes.push_back(ch);
    bytes.push_back('\0');
  }
  return bytes;
}

TEST_F(CscriptTest, ExitCodesTellTheOutcome) {
  struct Row {
    const char* script;
    int exit_code;
  };
  const Row rows[] = {
      {"WScript.Echo 1", 0},
      {"WScript.Quit 102", 102},
      {"x = (", 64},
      {"x = 1 / 0", 65},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    Write("s.vbs", row.script);
    EXPECT_EQ(Cscript("//nologo s.vbs"), row.exit_code);
  }
  // A folder, or a link to one, is no script file: it must not pass for an empty script that
  // succeeded.
  fs::create_directory(folder_ / "folder.vbs");
  fs::create_directory_symlink(folder_ / "folder.vbs", folder_ / "link.vbs");
  for (const char* missing : {"missing.vbs", "folder.vbs", "link.vbs"}) {
    SCOPED_TRACE(missing);
    EXPECT_EQ(Cscript(std::string("//nologo ") + missing), 66);
    EXPECT_EQ(err, std::string("Input Error: Can not find script file \"") + missing + "\".\r\n");
  }
}

// A script in a folder whose name is not UTF-8 could be read, but its own name (ScriptFullName,
// the path in its messages) would be another file's: it is refused, saying why.
TEST_F(CscriptTest, AScriptPathThatIsNotUtf8IsNamedAsSuch) {
  fs::create_directory(folder_ / "\xe9");
  Write("\xe9/s.vbs", "WScript.Echo \"ran\"");
  EXPECT_EQ(Cscript("//nologo '\xe9/s.vbs'"), 66);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "Input Error: The path \"\\xE9/s.vbs\" cannot be used: the folder name \"\\xE9\" is not UTF-8 text.\r\n");
}

// An argument is a name the script may open: one that is not UTF-8 is refused by that name with
// its bytes escaped, as the script's own path is, never read as another file's name.
TEST_F(CscriptTest, AnArgumentThatIsNotUtf8IsNamedAsSuch) {
  Write("s.vbs", "WScript.Echo WScript.Arguments(0)");
  struct Row {
    const char* arguments;
    const char* message;
  };
  const Row rows[] = {
      {"'Plze\xF2/x.cub'", "The path \"Plze\\xF2/x.cub\" cannot be used: the folder name \"Plze\\xF2\" is not UTF-8 text."},
      {"first '/out:/tmp/caf\xE9.txt'",
       "The path \"/tmp/caf\\xE9.txt\" cannot be used: the file name \"caf\\xE9.txt\" is not UTF-8 text."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments);
    EXPECT_EQ(Cscript(std::string("//nologo s.vbs ") + row.arguments), 64);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, std::string("Input Error: ") + row.message + "\r\n");
  }
  EXPECT_EQ(Cscript("//nologo s.vbs 'Plze\xC5\x88/x.cub'"), 0) << err;
  EXPECT_EQ(out, "Plze\xC5\x88/x.cub\r\n");
}

TEST_F(CscriptTest, MessagesNameThePathAsGiven) {
  Write("bad.vbs", "WScript.Echo \"ran\"\r\nx = Left(\"a\", 1\r\n");
  EXPECT_EQ(Cscript("/nologo ./bad.vbs"), 64);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "./bad.vbs(2, 16) VBScript compilation error: Expected ')'\r\n");
}

TEST_F(CscriptTest, Utf16ScriptRunsAndUnicodeSwitchWritesUtf16) {
  Write("u.vbs", "\xFF\xFE" + Utf16Le("WScript.Echo \"hi\", WScript.Arguments(0), WScript.Arguments.Count\r\n"));
  EXPECT_EQ(Cscript("//U //nologo u.vbs first second"), 0);
  EXPECT_EQ(out, Utf16Le("hi first 2\r\n"));
  Write("e.vbs", "x = 1 / 0");
  EXPECT_EQ(Cscript("//U //nologo e.vbs"), 65);
  EXPECT_EQ(err, Utf16Le("e.vbs(1, 1) VBScript runtime error: Division by zero\r\n"));
}

// A program the script waits for ends with the script host; one it does not wait for was
// started to live on, as it would from the shell.
TEST_F(CscriptTest, AProgramRunWithoutWaitingOutlivesTheScript) {
  Write("r.vbs", "CreateObject(\"WScript.Shell\").Run \"/bin/sh -c \"\"sleep 0.5; touch later.txt\"\"\", 0, False\r\n");
  ASSERT_EQ(Cscript("//nologo r.vbs"), 0) << err;
  for (int tries = 0; tries < 500 && !fs::exists(folder_ / "later.txt"); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(fs::exists(folder_ / "later.txt"));
}

// Output goes out in blocks, yet keeps its place before an error message and before what a
// started program prints into the same output.
TEST_F(CscriptTest, BufferedOutputKeepsItsOrder) {
  struct Row {
    const char* script;
    const char* output;
  };
  const Row rows[] = {
      {"WScript.Echo \"before\"\r\n"
       "CreateObject(\"WScript.Shell\").Run \"/bin/echo child\", 0, True\r\n"
       "WScript.Echo \"after\"\r\n",
       "before\r\nchild\nafter\r\n"},
      {"WScript.Echo \"before\"\r\nx = 1 / 0\r\n", "before\r\no.vbs(2, 1) VBScript runtime error: Division by zero\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    Write("o.vbs", row.script);
    Cscript("//nologo o.vbs", "", true);
    EXPECT_EQ(out, row.output);
  }
}

// A watching parent (the build's progress dialog shows the last line) sees a line while the
// script still runs.
TEST_F(CscriptTest, OutputReachesAWatcherWhileTheScriptRuns) {
  Write("w.vbs",
        "WScript.Echo \"first\"\r\n"
        "Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
        "Do Until fso.FileExists(\"go\") : WScript.Sleep 20 : Loop\r\n"
        "WScript.Echo \"second\"\r\n");
  pelmaris::core::ProcessOptions options;
  options.argv = {CString(std::string(PELMARIS_BIN_DIR) + "/cscript"), u"//nologo", u"w.vbs"};
  options.working_folder = CString(folder_.string());
  options.stdout_file = CString((folder_ / "out.bin").string());
  pelmaris::core::Process process;
  ASSERT_TRUE(process.Start(options)) << process.GetError().ToUtf8();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Read(folder_ / "out.bin").empty() && process.IsRunning() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(Read(folder_ / "out.bin"), "first\r\n");
  Write("go", "");
  EXPECT_EQ(process.Wait(), 0);
  EXPECT_EQ(Read(folder_ / "out.bin"), "first\r\nsecond\r\n");
}

TEST_F(CscriptTest, NamedAndUnnamedArguments) {
  Write("a.vbs",
        "Set args = WScript.Arguments\r\n"
        "WScript.Echo args.Count, args.Named(\"OUT\"), args.Named.Exists(\"v\"), IsEmpty(args.Named(\"v\")), args.Named.Exists(\"x\"), args.Named.Count\r\n"
        "WScript.Echo args.Unnamed.Count, args.Unnamed(1)\r\n"
        "For Each n In args.Named : WScript.Echo n : Next\r\n");
  EXPECT_EQ(Cscript("//nologo a.vbs first /out:file.txt /v second"), 0) << err;
  EXPECT_EQ(out, "4 file.txt True True False 2\r\n2 second\r\nout\r\nv\r\n");
}

TEST_F(CscriptTest, EightBitScriptsAcceptUtf8AndWindows1252) {
  Write("a.vbs", "WScript.Echo \"caf\xC3\xA9\", Len(\"caf\xC3\xA9\")\r\n");
  EXPECT_EQ(Cscript("//nologo a.vbs"), 0);
  EXPECT_EQ(out, "caf\xC3\xA9 4\r\n");
  Write("b.vbs", "WScript.Echo \"caf\xE9\"\r\n");
  EXPECT_EQ(Cscript("//nologo b.vbs"), 0);
  EXPECT_EQ(out, "caf\xC3\xA9\r\n");
}

TEST_F(CscriptTest, TextFilesAreWrittenByteExact) {
  Write("w.vbs",
        "Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
        "Set u = fso.CreateTextFile(\"u.txt\", True, True)\r\n"
        "u.WriteLine \"a\"\"q\" : u.Write \"b\" : u.Close\r\n"
        "Set a = fso.OpenTextFile(\"a.txt\", 2, True)\r\n"
        "a.WriteLine \"caf\" & ChrW(233) : a.Close\r\n"
        "Set r = fso.OpenTextFile(\"u.txt\", 1, False, -1)\r\n"
        "WScript.Echo r.ReadLine & \"|\" & r.ReadLine & \"|\" & r.AtEndOfStream\r\n"
        "Set f = fso.OpenTextFile(\"a.txt\", 8) : f.Write \"more\" : f.Close\r\n"
        "WScript.Echo fso.OpenTextFile(\"a.txt\").ReadAll\r\n");
  ASSERT_EQ(Cscript("//nologo w.vbs"), 0) << err;
  EXPECT_EQ(Read(folder_ / "u.txt"), "\xFF\xFE" + Utf16Le("a\"q\r\nb"));
  EXPECT_EQ(Read(folder_ / "a.txt"), "caf\xE9\r\nmore");
  EXPECT_EQ(out, "a\"q|b|True\r\ncaf\xC3\xA9\r\nmore\r\n");
}

// Write takes its value where it stands; an argument that sets the stream's variable to
// another stream, or an object whose default value drops it, still writes to the stream the
// call began with.
TEST_F(CscriptTest, WriteGoesToTheStreamTheCallBeganWith) {
  Write("w.vbs",
        "Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
        "Set f = fso.CreateTextFile(\"f.txt\", True)\r\n"
        "Set g = fso.CreateTextFile(\"g.txt\", True)\r\n"
        "Function Swap() : Set f = g : Swap = \"1\" : End Function\r\n"
        "s = \"a\"\"b\"\r\n"
        "f.Write s : f.Write Replace(s, \"x\", \"y\") : f.Write Replace(s, \"\"\"\", \"\"\"\"\"\") : f.Write 2.5 : f.Write Swap()\r\n"
        "f.Write \"2\" : g.Close\r\n"
        "Class Drops : Public Default Property Get V : Set f = Nothing : V = \"o\" : End Property : End Class\r\n"
        "Set f = fso.CreateTextFile(\"h.txt\", True) : Set o = New Drops : f.Write o\r\n"
        "Class Swaps : Public Default Property Get V : Set f = g : V = \"c\" : End Property : End Class\r\n"
        "Set f = fso.CreateTextFile(\"i.txt\", True) : Set g = fso.CreateTextFile(\"j.txt\", True) : Set sw = New Swaps\r\n"
        "f.Write CStr(sw) : g.Close\r\n"
        "Set f = Nothing\r\n"
        "WScript.Echo s, TypeName(f)\r\n");
  ASSERT_EQ(Cscript("//nologo w.vbs"), 0) << err;
  EXPECT_EQ(Read(folder_ / "f.txt"), "a\"ba\"ba\"\"b2.51");
  EXPECT_EQ(Read(folder_ / "g.txt"), "2");
  EXPECT_EQ(Read(folder_ / "h.txt"), "o");
  EXPECT_EQ(Read(folder_ / "i.txt"), "c");
  EXPECT_EQ(Read(folder_ / "j.txt"), "");
  EXPECT_EQ(out, "a\"b Nothing\r\n");
}

// Mail scripts set and read configuration fields through the property that gives the collection.
TEST_F(CscriptTest, APropertyFollowedByArgumentsAssignsThroughItsValue) {
  Write("m.vbs",
        "Set m = CreateObject(\"CDO.Message\")\r\n"
        "m.Configuration.Fields(\"http://schemas.microsoft.com/cdo/configuration/sendusing\") = 2\r\n"
        "WScript.Echo m.Configuration.Fields.Item(\"http://schemas.microsoft.com/cdo/configuration/sendusing\")\r\n"
        "WScript.Echo m.Configuration.Fields(\"http://schemas.microsoft.com/cdo/configuration/sendusing\") + 1\r\n");
  ASSERT_EQ(Cscript("//nologo m.vbs"), 0) << err;
  EXPECT_EQ(out, "2\r\n3\r\n");
}

// Files larger than the stream's buffer are written by a second thread while the script goes
// on: the bytes stay in order, and a write that fails still raises "Disk full".
TEST_F(CscriptTest, LargeTextFilesAreWrittenInOrderAndTheirFailuresRaised) {
  Write("big.vbs",
        "Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
        "Set t = fso.CreateTextFile(\"big.txt\", True, True)\r\n"
        "For i = 1 To 150000 : t.WriteLine \"line \" & i : Next\r\n"
        "t.Close\r\n"
        "Set t = fso.CreateTextFile(\"/dev/full\", True)\r\n"
        "On Error Resume Next\r\n"
        "For i = 1 To 300000\r\n"
        "  t.WriteLine \"line \" & i\r\n"
        "  If Err.Number <> 0 Then Exit For\r\n"
        "Next\r\n"
        "loopError = Err.Number : Err.Clear\r\n"
        "t.Close\r\n"
        "WScript.Echo loopError, Err.Number\r\n");
  ASSERT_EQ(Cscript("//nologo big.vbs"), 0) << err;
  std::string text;
  for (int line = 1; line <= 150000; ++line) text += "line " + std::to_string(line) + "\r\n";
  EXPECT_EQ(Read(folder_ / "big.txt"), "\xFF\xFE" + Utf16Le(text));
  // The failure shows at a later write or at Close, whichever the writing thread reaches first.
  EXPECT_TRUE(out == "61 61\r\n" || out == "0 61\r\n") << out;
}

TEST_F(CscriptTest, FileSystemCollectionsAndErrors) {
  fs::create_directories(folder_ / "data" / "sub");
  Write("data/one.csv", "1");
  Write("data/two.csv", "22");
  Write("f.vbs",
        "Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
        "Set folder = fso.GetFolder(\"data\")\r\n"
        "For Each f In folder.Files : WScript.Echo f.Name, f.Size : Next\r\n"
        "For Each s In folder.SubFolders : WScript.Echo \"dir\", s.Name : Next\r\n"
        "WScript.Echo fso.FileExists(\"data\\one.csv\"), fso.GetExtensionName(\"x/y.tar.gz\"), fso.GetBaseName(\"x/y.txt\"), fso.BuildPath(\"a\", \"b\")\r\n"
        "fso.DeleteFile \"data/*.csv\", True\r\n"
        "WScript.Echo folder.Files.Count\r\n"
        "On Error Resume Next\r\n"
        "Set t = fso.OpenTextFile(\"nope.txt\")\r\n"
        "WScript.Echo Err.Number, Err.Description\r\n");
  ASSERT_EQ(Cscript("//nologo f.vbs"), 0) << err;
  EXPECT_EQ(out, "one.csv 1\r\ntwo.csv 2\r\ndir sub\r\nTrue gz y a/b\r\n0\r\n53 File not found\r\n");
}

// The layers' objects other than ADODB.Stream come from a module loaded by the first
// CreateObject that needs one; the spreadsheet's registry entry is there before it.
TEST_F(CscriptTest, EveryLayersObjectsAreCreatedAndTheirModuleLoadsOnFirstUse) {
  Write("o.vbs",
        "Function Loaded()\r\n"
        "  Loaded = InStr(CreateObject(\"Scripting.FileSystemObject\").OpenTextFile(\"/proc/self/maps\").ReadAll, \"script_layers\") > 0\r\n"
        "End Function\r\n"
        "WScript.Echo CreateObject(\"WScript.Shell\").RegRead(\"HKCR\\Excel.Application\\CurVer\\\")\r\n"
        "WScript.Echo TypeName(CreateObject(\"ADODB.Stream\")), Loaded()\r\n"
        "For Each id In Array(\"ADODB.Connection\", \"ADODB.Recordset\", \"ADODB.Command\", \"ADOX.Catalog\", "
        "\"ADOMD.Catalog\", \"ADOMD.Cellset\", \"Excel.Application\", \"SQLDMO.Application\")\r\n"
        "  WScript.Echo TypeName(CreateObject(id))\r\n"
        "Next\r\n"
        "WScript.Echo Loaded()\r\n"
        "Set x = CreateObject(\"No.Such\")\r\n");
  EXPECT_EQ(Cscript("//nologo o.vbs"), 65);
  EXPECT_EQ(out,
            "Excel.Application.16\r\nStream False\r\nConnection\r\nRecordset\r\nCommand\r\nCatalog\r\nCatalog\r\n"
            "Cellset\r\nApplication\r\nApplication\r\nTrue\r\n");
  EXPECT_EQ(err, "o.vbs(10, 1) VBScript runtime error: ActiveX component can't create object: 'No.Such'\r\n");
}

// The host's own SQLDMO.Application lists nothing; the data layer's, which the module brings in
// its place, lists the servers FreeTDS's configuration names.
TEST_F(CscriptTest, TheServerListComesFromTheDataLayer) {
  Write("freetds.conf", "[reports]\n  port = 1433\n");
  Write("l.vbs", "WScript.Echo CreateObject(\"SQLDMO.Application\").ListAvailableSQLServers().Item(1)\r\n");
  EXPECT_EQ(Cscript("//nologo l.vbs", "FREETDSCONF=freetds.conf PELMARIS_SQL_BROWSER_BROADCAST= "), 0) << err;
  EXPECT_EQ(out, "reports\r\n");
}

TEST_F(CscriptTest, RegReadReadsTheEmulatedRegistry) {
  fs::create_directories(folder_ / "config" / "pelmaris");
  {
    pelmaris::core::Registry registry(folder_ / "config" / "pelmaris" / "registry", folder_ / "none");
    registry.SetValue(u"Software\\Pelmaris\\Dash", u"Region", pelmaris::core::RegistryValue::String(u"West"));
    registry.SetValue(u"Software\\Pelmaris\\Dash", u"Count", pelmaris::core::RegistryValue::DWord(12));
  }
  Write("r.vbs",
        "Set sh = CreateObject(\"WScript.Shell\")\r\n"
        "WScript.Echo sh.RegRead(\"HKCU\\Software\\Pelmaris\\Dash\\Region\"), sh.RegRead(\"HKEY_CURRENT_USER\\Software\\Pelmaris\\Dash\\Count\") + 1\r\n"
        "On Error Resume Next\r\n"
        "x = sh.RegRead(\"HKCU\\Software\\Pelmaris\\Dash\\Missing\")\r\n"
        "WScript.Echo Err.Number <> 0\r\n");
  EXPECT_EQ(Cscript("//nologo r.vbs", "XDG_CONFIG_HOME='" + (folder_ / "config").string() + "' "), 0) << err;
  EXPECT_EQ(out, "West 13\r\nTrue\r\n");
}

TEST_F(CscriptTest, RegWriteAndRegDeleteChangeTheUsersRegistry) {
  fs::path config = folder_ / "config";
  fs::create_directories(config / "pelmaris");
  Write("w.vbs",
        "Set sh = CreateObject(\"WScript.Shell\")\r\n"
        "sh.RegWrite \"HKCU\\Software\\Pelmaris\\Dash\\Region\", \"West\"\r\n"
        "sh.RegWrite \"HKCU\\Software\\Pelmaris\\Dash\\Count\", 12\r\n"
        "sh.RegWrite \"HKCU\\Software\\Pelmaris\\Dash\\Text\", 7, \"REG_SZ\"\r\n"
        "sh.RegWrite \"HKCU\\Software\\Pelmaris\\Dash\\\", \"default\"\r\n"
        "sh.RegWrite \"HKCU\\Software\\Pelmaris\\Gone\\Value\", 1\r\n"
        "sh.RegDelete \"HKCU\\Software\\Pelmaris\\Gone\\\"\r\n"
        "sh.RegDelete \"HKCU\\Software\\Pelmaris\\Dash\\Count\"\r\n"
        "WScript.Echo sh.RegRead(\"HKCU\\Software\\Pelmaris\\Dash\\Region\"), sh.RegRead(\"HKCU\\Software\\Pelmaris\\Dash\\\")\r\n"
        "On Error Resume Next\r\n"
        "sh.RegWrite \"HKLM\\Software\\Pelmaris\\X\", 1\r\n"
        "WScript.Echo Err.Description : Err.Clear\r\n"
        "sh.RegDelete \"HKCU\\Software\\Pelmaris\\Dash\\Count\"\r\n"
        "WScript.Echo Err.Number <> 0\r\n");
  ASSERT_EQ(Cscript("//nologo w.vbs", "XDG_CONFIG_HOME='" + config.string() + "' "), 0) << err;
  EXPECT_EQ(out, "West default\r\nPermission denied\r\nTrue\r\n");
  pelmaris::core::Registry registry(config / "pelmaris" / "registry", folder_ / "none");
  using pelmaris::core::RegistryRoot;
  using pelmaris::core::RegistryValue;
  EXPECT_EQ(registry.QueryValue(RegistryRoot::CurrentUser, u"Software\\Pelmaris\\Dash", u"Text"), RegistryValue::String(u"7"));
  EXPECT_FALSE(registry.QueryValue(RegistryRoot::CurrentUser, u"Software\\Pelmaris\\Dash", u"Count"));
  EXPECT_FALSE(registry.KeyExists(RegistryRoot::CurrentUser, u"Software\\Pelmaris\\Gone"));
}

// The users' locales of the money and date tables; all but C are compiled into the tests' folder.
const char* const kLanguages[] = {"C", "pl_PL", "de_DE", "cs_CZ", "ru_RU", "en_US"};

struct UserLocale {
  std::string environment;  // for cscript's command line
  pelmaris::core::Locale settings;
};

std::optional<UserLocale> CompiledUserLocale(const std::string& language) {
  if (language == "C") return UserLocale{"", pelmaris::core::Locale::Posix()};
  auto& locales = pelmaris::testing::CompiledLocales::Get();
  const auto folder = locales.Folder(language);
  const auto settings = locales.Read(language);
  if (!folder || !settings) return std::nullopt;
  return UserLocale{"LOCPATH='" + folder->string() + "' LC_ALL=" + language + ".UTF-8 ", *settings};
}

// What the C library's own monetary formatting writes for the amount in the locale.
std::string Strfmon(const std::string& language, const char* format, double amount) {
  const auto folder = pelmaris::testing::CompiledLocales::Get().Folder(language);
  pelmaris::testing::ScopedEnvironment environment({{"LOCPATH", folder->c_str()}});
  locale_t locale = newlocale(LC_ALL_MASK, (language + ".UTF-8").c_str(), nullptr);
  if (locale == nullptr) return "newlocale failed";
  char text[256];
  const ssize_t length = strfmon_l(text, sizeof text, locale, format, amount);
  freelocale(locale);
  return length < 0 ? "strfmon failed" : std::string(text, static_cast<std::size_t>(length));
}

// Each expression's text, or the message of the error it raises, one a line.
std::string EchoEach(const std::vector<std::string>& expressions) {
  std::string script = "On Error Resume Next\r\nFunction N(text) : N = Replace(text, \".\", Mid(CStr(1.5), 2, 1)) : End Function\r\n";
  for (const std::string& expression : expressions) {
    script += "r = \"\" : r = CStr(" + expression + ") : If Err.Number <> 0 Then r = Err.Description : Err.Clear\r\n";
    script += "WScript.Echo r\r\n";
  }
  return script;
}

std::string WithDecimalSymbol(std::string text, const pelmaris::core::Locale& settings) {
  const std::string decimal = settings.decimal_symbol.ToUtf8();
  for (std::size_t pos = text.find('.'); pos != std::string::npos; pos = text.find('.', pos + decimal.size())) {
    text.replace(pos, 1, decimal);
  }
  return text;
}

// N("...") writes a number text with the locale's decimal symbol.
TEST_F(CscriptTest, CurrencyFromTextKeepsEveryDigitInEveryLocale) {
  struct Row {
    const char* expression;
    const char* expected;  // with "." for the locale's decimal symbol
  };
  const Row rows[] = {
      {R"(CCur(N("922337203685477.5807")))", "922337203685477.5807"},
      {R"(CCur(N("-922337203685477.5808")))", "-922337203685477.5808"},
      {R"(CCur(N("922337203685477.5808")))", "Overflow"},
      {R"(CCur(N("-922337203685477.5809")))", "Overflow"},
      {R"(CCur(N("12345678901.2345")))", "12345678901.2345"},
      {R"(CCur(N("-123456789012.3456")))", "-123456789012.3456"},
      {R"(CCur(N("1234567890123.4567")))", "1234567890123.4567"},
      {R"(CCur(N("99999999999999.9999")))", "99999999999999.9999"},
      {R"(CCur(N("900000000000000.1234")))", "900000000000000.1234"},
      {R"(CCur(N(" 123456789012345.6789 ")))", "123456789012345.6789"},
      {R"(CCur(N("9.223372036854775807E14")))", "922337203685477.5807"},
      // Past four decimals the rest rounds half to even, as CCur of a Double does.
      {R"(CCur(N("1.00005")) & " " & CCur(N("1.00015")) & " " & CCur(N("-0.00005")) & " " & CCur(1.00015))", "1 1.0002 0 1.0002"},
      {R"(CCur(N("-922337203685477.58075")))", "-922337203685477.5808"},
      {R"(CCur(N("922337203685477.58075")))", "Overflow"},
      {R"(CCur("12abc"))", "Type mismatch"},
      // Currency's arithmetic, comparisons and text stay exact.
      {R"(CCur(N("900000000000000.1234")) + CCur(N("0.0001")))", "900000000000000.1235"},
      {R"(CCur(N("300000000000000.3333")) * 3 - 1)", "899999999999999.9999"},
      {R"(CCur(N("922337203685477.5807")) + CCur(N("0.0001")))", "Overflow"},
      {R"(-CCur(N("-922337203685477.5808")))", "Overflow"},
      {R"(CCur(N("900000000000000.1234")) < CCur(N("900000000000000.1235")))", "True"},
      {R"(Round(CCur(N("900000000000000.1250")), 2) & " " & Int(CCur(N("-900000000000000.5"))))", "900000000000000.12 -900000000000001"},
      {R"(FormatNumber(CCur(N("-900000000000000.1234")), 4, , , 0))", "-900000000000000.1234"},
      {R"(CCur(FormatNumber(CCur(N("900000000000000.1234")), 4)) = CCur(N("900000000000000.1234")))", "True"},
      {R"(InStr(FormatCurrency(CCur(N("-922337203685477.5808")), 4, , 0, 0), N("922337203685477.5808")) > 0)", "True"},
  };
  std::vector<std::string> expressions;
  for (const Row& row : rows) expressions.push_back(row.expression);
  Write("c.vbs", EchoEach(expressions));
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    const std::optional<UserLocale> locale = CompiledUserLocale(language);
    if (!locale) PELMARIS_MISSING_PEER(std::string("localedef and the locale source of ") + language);
    ASSERT_EQ(Cscript("//nologo c.vbs", locale->environment), 0) << err;
    std::istringstream lines(out);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.expression);
      std::string line;
      std::getline(lines, line);
      EXPECT_EQ(line, WithDecimalSymbol(row.expected, locale->settings) + "\r");
    }
  }
}

// The C locale has no monetary settings: it keeps the dollar first and parentheses.
TEST_F(CscriptTest, FormatCurrencyPlacesTheSymbolAsTheLocalesMoneyIsWritten) {
  struct Row {
    const char* arguments;
    const char* strfmon_format;
    double amount;
    const char* in_c;
  };
  const Row rows[] = {
      {"1234.5", "%n", 1234.5, "$1,234.50"},
      {"-1234.5", "%n", -1234.5, "($1,234.50)"},
      {"0.5", "%n", 0.5, "$0.50"},
      {"-0.5", "%n", -0.5, "($0.50)"},
      {"-98765432.126", "%n", -98765432.126, "($98,765,432.13)"},
      {"1234567.891", "%n", 1234567.891, "$1,234,567.89"},
      {"-1234.5, , , -1", "%(n", -1234.5, "($1,234.50)"},
      {"1234.56, 0", "%.0n", 1234.56, "$1,235"},
      {"-1234567.891, 3, , 0, 0", "%^.3n", -1234567.891, "-$1234567.891"},
  };
  std::vector<std::string> expressions;
  for (const Row& row : rows) expressions.push_back(std::string("FormatCurrency(") + row.arguments + ")");
  Write("m.vbs", EchoEach(expressions));
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    const std::optional<UserLocale> locale = CompiledUserLocale(language);
    if (!locale) PELMARIS_MISSING_PEER(std::string("localedef and the locale source of ") + language);
    ASSERT_EQ(Cscript("//nologo m.vbs", locale->environment), 0) << err;
    std::istringstream lines(out);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.arguments);
      std::string line;
      std::getline(lines, line);
      const std::string expected = std::string_view(language) == "C" ? row.in_c : Strfmon(language, row.strfmon_format, row.amount);
      EXPECT_EQ(line, expected + "\r");
    }
  }
}

// A long date writes the day as the locale's own dates do, and reads back.
TEST_F(CscriptTest, LongDatesWriteTheDayAsTheLocaleDoes) {
  struct Row {
    const char* language;
    const char* expected;  // 5 January 2025 and 24 December 2024
  };
  const Row rows[] = {
      {"C", "Sunday, January 5, 2025|Tuesday, December 24, 2024"},
      {"pl_PL", "niedziela, 5 stycznia 2025|wtorek, 24 grudnia 2024"},
      {"de_DE", "Sonntag, 5. Januar 2025|Dienstag, 24. Dezember 2024"},
      {"cs_CZ", "Ned\u011ble, 5. ledna 2025|\u00dater\u00fd, 24. prosince 2024"},
      {"ru_RU", "\u0412\u043e\u0441\u043a\u0440\u0435\u0441\u0435\u043d\u044c\u0435, 5 \u044f\u043d\u0432\u0430\u0440\u044f 2025|"
                "\u0412\u0442\u043e\u0440\u043d\u0438\u043a, 24 \u0434\u0435\u043a\u0430\u0431\u0440\u044f 2024"},
      {"en_US", "Sunday, January 5, 2025|Tuesday, December 24, 2024"},
  };
  Write("d.vbs",
        "a = DateSerial(2025, 1, 5) : b = DateSerial(2024, 12, 24)\r\n"
        "WScript.Echo FormatDateTime(a, vbLongDate) & \"|\" & FormatDateTime(b, vbLongDate)\r\n"
        "WScript.Echo CDate(FormatDateTime(a, vbLongDate)) = a And CDate(FormatDateTime(b, vbLongDate)) = b\r\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.language);
    const std::optional<UserLocale> locale = CompiledUserLocale(row.language);
    if (!locale) PELMARIS_MISSING_PEER(std::string("localedef and the locale source of ") + row.language);
    ASSERT_EQ(Cscript("//nologo d.vbs", locale->environment), 0) << err;
    EXPECT_EQ(out, std::string(row.expected) + "\r\nTrue\r\n");
  }
}

// A Date without a day prints its time, midnight too, in the locale's time form (its long time of
// the same value), whichever way it becomes text; a day at midnight still prints the day alone.
TEST_F(CscriptTest, MidnightWithoutADayPrintsAsATime) {
  struct Row {
    const char* language;
    const char* midnight;  // "" where only the locale's own time form is known
  };
  const Row rows[] = {{"C", "12:00:00 AM"}, {"en_US", "12:00:00 AM"}, {"de_DE", "00:00:00"}, {"pl_PL", ""}, {"ru_RU", ""}};
  Write("m.vbs",
        "t = FormatDateTime(TimeSerial(0, 0, 0), vbLongTime)\r\n"
        "WScript.Echo t\r\n"
        "WScript.Echo TimeSerial(0, 0, 0) & \"|\" & TimeValue(\"00:00\") & \"|\" & #00:00:00# & \"|\" & FormatDateTime(0, 0) & \"|\" & CStr(CDate(0))\r\n"
        "WScript.Echo #00:00:00#\r\n"
        "WScript.Echo CDate(-0.5) = CDate(0.5), CStr(CDate(-0.5)) = CStr(CDate(0.5)), CStr(CDate(1)) = CStr(DateSerial(1899, 12, 31))\r\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.language);
    const std::optional<UserLocale> locale = CompiledUserLocale(row.language);
    if (!locale) PELMARIS_MISSING_PEER(std::string("localedef and the locale source of ") + row.language);
    ASSERT_EQ(Cscript("//nologo m.vbs", locale->environment), 0) << err;
    const std::string time = out.substr(0, out.find("\r\n"));
    if (*row.midnight != '\0') {
      EXPECT_EQ(time, row.midnight);
    }
    EXPECT_EQ(out, time + "\r\n" + time + "|" + time + "|" + time + "|" + time + "|" + time + "\r\n" + time + "\r\n" +
                       "False True True\r\n");
  }
}

// Where the locale groups digits with a space-like symbol, whichever blank a user types between
// digits groups them; elsewhere a blank inside a number stays an error.
TEST_F(CscriptTest, NumbersTypedWithBlanksReadWhereTheLocaleGroupsWithBlanks) {
  struct Row {
    const char* expression;
    const char* grouped;  // where the locale groups with blanks ("." for its decimal symbol)
    const char* other;    // elsewhere
  };
  const Row rows[] = {
      {R"(CDbl(N("1 234.56")))", "1234.56", "Type mismatch"},
      {R"(CDbl("1" & ChrW(160) & "234" & ChrW(160) & "567"))", "1234567", "Type mismatch"},
      {R"(CCur("-1" & ChrW(8239) & "234" & ChrW(8239) & N("567.8912")))", "-1234567.8912", "Type mismatch"},
      {R"(CCur(N(" 922 337 203 685 477.5807 ")))", "922337203685477.5807", "Type mismatch"},
      {R"(IsNumeric("1 234") & " " & IsNumeric(N("12 345.5")) & " " & IsNumeric(" 7 "))", "True True True", "False False True"},
      {R"(IsNumeric("1  234") & " " & IsNumeric("1 ") & IsNumeric("1 " & N(".5")) & " " & IsNumeric(ChrW(160) & "1"))",
       "False TrueFalse False", "False TrueFalse False"},
  };
  std::vector<std::string> expressions;
  for (const Row& row : rows) expressions.push_back(row.expression);
  Write("s.vbs", EchoEach(expressions));
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    const std::optional<UserLocale> locale = CompiledUserLocale(language);
    if (!locale) PELMARIS_MISSING_PEER(std::string("localedef and the locale source of ") + language);
    const std::u16string thousands = locale->settings.thousands_symbol.Str();
    const bool blanks = thousands == u" " || thousands == u"\u00A0" || thousands == u"\u202F";
    ASSERT_EQ(Cscript("//nologo s.vbs", locale->environment), 0) << err;
    std::istringstream lines(out);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.expression);
      std::string line;
      std::getline(lines, line);
      EXPECT_EQ(line, WithDecimalSymbol(blanks ? row.grouped : row.other, locale->settings) + "\r");
    }
  }
}

// An 8-bit script that is not UTF-8, and the text files it writes without Unicode, are in the
// desktop's code page: Windows-1250 on a Czech desktop, 1251 on a Russian one.
TEST_F(CscriptTest, EightBitTextIsInTheDesktopsCodePage) {
  struct Row {
    const char* language;
    std::string name;  // in the language's code page
    const char* utf8;
    int asc;  // of the name's last letter
  };
  const Row rows[] = {
      {"cs_CZ", "Plze\xF2", "Plze\xC5\x88", 242},
      {"pl_PL", "\xA3\xF3" "d\x9F", "\xC5\x81\xC3\xB3" "d\xC5\xBA", 159},
      {"ru_RU", "\xCC\xEE\xF1\xEA\xE2\xE0", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", 224},
      {"C", "Plze\xF2", "Plze\xC3\xB2", 242},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.language);
    const std::optional<UserLocale> locale = CompiledUserLocale(row.language);
    if (!locale) PELMARIS_MISSING_PEER(std::string("localedef and the locale source of ") + row.language);
    Write("a.vbs", "name = \"" + row.name + "\"\r\n"
                   "Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
                   "Set t = fso.CreateTextFile(\"ansi.txt\", True) : t.Write name : t.Close\r\n"
                   "WScript.Echo name, fso.OpenTextFile(\"ansi.txt\").ReadAll = name, Asc(Right(name, 1)), "
                   "Chr(Asc(Right(name, 1))) = Right(name, 1)\r\n");
    ASSERT_EQ(Cscript("//nologo a.vbs", locale->environment), 0) << err;
    EXPECT_EQ(out, std::string(row.utf8) + " True " + std::to_string(row.asc) + " True\r\n");
    EXPECT_EQ(Read(folder_ / "ansi.txt"), row.name);
  }
}

}  // namespace
