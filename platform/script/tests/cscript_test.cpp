// The cscript program end to end: files, encodings, options and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/core/process.h"
#include "platform/core/registry.h"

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
    std::string command = "cd '" + folder_.string() + "' && " + environment + "LC_ALL=C '" + std::string(PELMARIS_BIN_DIR) +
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

}  // namespace
