#include "platform/script/host_program.h"

#include <bit>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/core/file_system_path.h"
#include "platform/core/program_folder.h"
#include "platform/core/text_codec.h"
#include "platform/core/whole_path.h"
#include "platform/script/host.h"

namespace pelmaris::script {
namespace {

constexpr int kExitUsage = 64;

// Standard output goes out in blocks, as the text streams' files do, rather than one write a
// line. It is handed on before standard error, before input is read and before a child
// process or a message box; and a flushing thread hands it on at least every kFlushDelay, so
// a watching parent (the build's progress dialog shows the last line) still follows.
class ConsoleHost : public ScriptHost {
 public:
  explicit ConsoleHost(bool utf16) : utf16_(utf16) {
    // The stream keeps using the buffer until the process ends.
    static char buffer[kOutputBuffer];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  }
  ~ConsoleHost() override {
    flusher_ = {};  // stops and joins the flushing thread before the last flush
    Flush();
  }
  void WriteOut(const CString& text) override {
    // Started with the first output: a script that prints nothing needs no thread.
    if (!flusher_.joinable()) flusher_ = std::jthread([this](std::stop_token stop) { FlushPeriodically(stop); });
    Write(stdout, text);
  }
  void WriteErr(const CString& text) override {
    Flush();  // what was printed before the error comes before it
    Write(stderr, text);
  }
  void Flush() override { std::fflush(stdout); }
  std::optional<CString> ReadLine() override {
    Flush();  // a prompt shows before the wait for its answer
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return CString(core::Utf8ToUtf16(line));
  }

 private:
  static constexpr std::size_t kOutputBuffer = 64 * 1024;
  static constexpr std::chrono::milliseconds kFlushDelay{100};

  void Write(std::FILE* stream, const CString& text) {
    const std::u16string& units = text.Str();
    if (utf16_ && std::endian::native == std::endian::little) {
      std::fwrite(units.data(), sizeof(char16_t), units.size(), stream);
      return;
    }
    const std::string bytes = utf16_ ? core::Utf16ToUtf16LeBytes(units) : core::Utf16ToUtf8(units);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
  }
  // The stream's own lock keeps this apart from the script's writes.
  void FlushPeriodically(std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    while (!wake.wait_for(lock, stop, kFlushDelay, [&stop] { return stop.stop_requested(); })) Flush();
  }

  bool utf16_;
  std::jthread flusher_;
};

struct CommandLine {
  bool utf16 = false;
  bool batch = false;
  bool logo = true;
  std::string script;
  std::vector<CString> arguments;
  std::string error;
};

bool EqualsNoCase(const std::string& a, const char* b) {
  std::string lower;
  for (char ch : a) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
  return lower == b;
}

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine command;
  for (int idx = 1; idx < argc; ++idx) {
    std::string arg = argv[idx];
    if (!command.script.empty()) {
      // A name that is not UTF-8 has no text: read as another code page it would name a file
      // the user never gave.
      if (const CString problem = core::NonUtf8ArgumentMessage(arg); !problem.IsEmpty()) {
        command.error = "Input Error: " + problem.ToUtf8();
        return command;
      }
      command.arguments.push_back(CString(core::Utf8ToUtf16(arg)));
      continue;
    }
    if (arg.rfind("//", 0) == 0) {
      if (EqualsNoCase(arg, "//u")) command.utf16 = true;
      else if (EqualsNoCase(arg, "//b")) command.batch = true;
      else if (EqualsNoCase(arg, "//i")) command.batch = false;
      else if (EqualsNoCase(arg, "//nologo")) command.logo = false;
      else if (EqualsNoCase(arg, "//logo")) command.logo = true;
      else if (EqualsNoCase(arg.substr(0, 4), "//t:") || EqualsNoCase(arg, "//d") || EqualsNoCase(arg, "//x")) continue;
      else if (EqualsNoCase(arg.substr(0, 4), "//e:") && EqualsNoCase(arg.substr(4), "vbscript")) continue;
      else command.error = "Input Error: Unknown option \"" + arg + "\" specified.";
      if (!command.error.empty()) return command;
      continue;
    }
    if (EqualsNoCase(arg, "/nologo")) {
      command.logo = false;
      continue;
    }
    command.script = arg;
  }
  if (command.script.empty() && command.error.empty()) command.error = "Usage: cscript [//U] [//B] [//Nologo] scriptname.vbs [arguments]";
  return command;
}

std::optional<std::string> ReadScriptFile(const std::string& path) {
  auto read = [](const std::string& name) -> std::optional<std::string> {
    std::error_code ignored;
    if (std::filesystem::is_directory(name, ignored)) return std::nullopt;  // a folder opens, and reads as nothing
    std::ifstream file(name, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (file.bad()) return std::nullopt;
    return bytes.str();
  };
  return read(core::FileSystemPath(path).string());
}

}  // namespace

int RunHostProgram(int argc, char** argv, bool console) {
  CommandLine command = ParseCommandLine(argc, argv);
  if (!console) command.logo = false;
  ConsoleHost host(command.utf16);
  if (!command.error.empty()) {
    host.WriteErr(CString(command.error) + u"\r\n");
    return kExitUsage;
  }
  if (command.logo) host.WriteOut(u"Pelmaris Script Host Version 5.8\r\n\r\n");
  // The file could be read, but the script would be told another name as its own.
  if (const CString problem = core::NonUtf8PathMessage(command.script); !problem.IsEmpty()) {
    host.WriteErr(u"Input Error: " + problem + u"\r\n");
    return kExitUnreadable;
  }
  std::optional<std::string> bytes = ReadScriptFile(command.script);
  if (!bytes) {
    host.WriteErr(u"Input Error: Can not find script file \"" + CString(core::Utf8ToUtf16(command.script)) + u"\".\r\n");
    return kExitUnreadable;
  }
  RunOptions options;
  options.script_path = CString(core::Utf8ToUtf16(command.script));
  options.arguments = command.arguments;
  options.interactive = !command.batch;
  options.host_program = core::GetProgramPath();
  return RunScript(core::DecodeText(*bytes), host, options).exit_code;
}

}  // namespace pelmaris::script
