#include "platform/script/shell_object.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/process.h"
#include "platform/core/registry.h"
#include "platform/script/builtin_impl.h"
#include "platform/script/shell_exec.h"
#include "platform/script/wscript_object.h"

extern char** environ;

namespace pelmaris::script {
namespace {

using Args = std::span<core::Variant>;
using core::Variant;

// The error numbers the Windows shell object reports for these faults.
constexpr std::int32_t kFileNotFoundHresult = static_cast<std::int32_t>(0x80070002u);

class EnvironmentObject : public core::DispatchObject<EnvironmentObject> {
 public:
  static const core::MemberTable<EnvironmentObject>& Members();
  CString TypeName() const override { return u"IWshEnvironment"; }
  std::unique_ptr<core::Enumerator> NewEnum() override {
    std::vector<Variant> entries;
    for (char** entry = environ; entry && *entry; ++entry) entries.push_back(Variant(CString(*entry)));
    return EnumerateValues(std::move(entries));
  }
};

const core::MemberTable<EnvironmentObject>& EnvironmentObject::Members() {
  auto count = [](EnvironmentObject&, Args) {
    std::int32_t entries = 0;
    for (char** entry = environ; entry && *entry; ++entry) ++entries;
    return Variant(entries);
  };
  static const auto table =
      core::MemberTable<EnvironmentObject>()
          .Property(u"Item",
                    [](EnvironmentObject&, Args args) {
                      core::RequireArgs(args, 1, 1);
                      const char* value = std::getenv(ToStr(args[0]).ToUtf8().c_str());
                      return Variant(CString(value ? value : ""));
                    },
                    [](EnvironmentObject&, Args args, const Variant& value) {
                      core::RequireArgs(args, 1, 1);
                      ::setenv(ToStr(args[0]).ToUtf8().c_str(), ToStr(value).ToUtf8().c_str(), 1);
                    })
          .Property(u"Count", count)
          .Property(u"length", count)
          .Method(u"Remove", [](EnvironmentObject&, Args args) {
            core::RequireArgs(args, 1, 1);
            ::unsetenv(ToStr(args[0]).ToUtf8().c_str());
            return Variant();
          })
          .Default(u"Item");
  return table;
}

Variant RunCommand(Args args) {
  core::RequireArgs(args, 1, 3);
  bool wait = args.size() > 2 && !args[2].IsMissing() && ToBool(args[2]);
  if (!wait) {
    // Not waited for, the program lives on after the script, as a started program does.
    const std::vector<CString> argv = CommandLineArguments(ToStr(args[0]));
    if (!core::StartDetached(argv)) throw ScriptError(kFileNotFoundHresult, u"The system cannot find the file specified. (" + argv[0] + u")");
    return Variant(0);
  }
  core::Process process;
  StartCommandLine(process, ToStr(args[0]));
  return Variant(process.Wait());
}

// "HKCU\Software\Key\Value": root, key path and value name (empty after a trailing "\",
// which names the key itself and its default value).
struct RegistryName {
  core::RegistryRoot root;
  CString key;
  CString value_name;
};

RegistryName SplitRegistryName(const CString& name) {
  std::u16string text = name.Str();
  std::size_t first = text.find(u'\\');
  std::optional<core::RegistryRoot> root = core::ParseRegistryRoot(CString(text.substr(0, first)));
  if (!root) throw ScriptError(kFileNotFoundHresult, u"Invalid root in registry key \"" + name + u"\".");
  std::u16string rest = first == std::u16string::npos ? std::u16string() : text.substr(first + 1);
  std::size_t last = rest.rfind(u'\\');
  CString key(last == std::u16string::npos ? std::u16string() : rest.substr(0, last));
  CString value_name(last == std::u16string::npos ? rest : rest.substr(last + 1));
  return {*root, key, value_name};
}

// Only the user's own hive is writable here.
RegistryName WritableRegistryName(const CString& name) {
  RegistryName parts = SplitRegistryName(name);
  if (parts.root != core::RegistryRoot::CurrentUser) Throw(errors::kPermissionDenied);
  return parts;
}

bool EndsWithBackslash(const CString& name) { return !name.IsEmpty() && name[name.GetLength() - 1] == u'\\'; }

Variant RegWrite(Args args) {
  core::RequireArgs(args, 2, 3);
  CString name = ToStr(args[0]);
  RegistryName parts = WritableRegistryName(name);
  CString type = args.size() > 2 && !args[2].IsMissing() ? ToStr(args[2]) : CString();
  type.MakeUpper();
  const Variant& value = args[1];
  if (type.IsEmpty()) type = value.IsIntegral() && value.Type() != VarType::Bool ? u"REG_DWORD" : u"REG_SZ";
  core::RegistryValue stored;
  if (type == u"REG_SZ" || type == u"REG_EXPAND_SZ") {
    stored = core::RegistryValue::String(ToStr(value));
  } else if (type == u"REG_DWORD") {
    stored = core::RegistryValue::DWord(static_cast<std::uint32_t>(ToLong(value)));
  } else if (type == u"REG_BINARY") {
    auto number = static_cast<std::uint32_t>(ToLong(value));
    stored = core::RegistryValue::Binary({static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                                          static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)});
  } else {
    Throw(errors::kInvalidCall);
  }
  core::Registry::Current().SetValue(parts.key, parts.value_name, stored);
  return Variant();
}

// A trailing "\" deletes the key with its subkeys, else the named value.
Variant RegDelete(const CString& name) {
  RegistryName parts = WritableRegistryName(name);
  bool deleted = EndsWithBackslash(name) ? core::Registry::Current().DeleteKey(parts.key)
                                         : core::Registry::Current().DeleteValue(parts.key, parts.value_name);
  if (!deleted) throw ScriptError(kFileNotFoundHresult, u"Unable to remove registry key \"" + name + u"\".");
  return Variant();
}

Variant RegRead(const CString& name) {
  RegistryName parts = SplitRegistryName(name);
  std::optional<core::RegistryValue> value = core::Registry::Current().QueryValue(parts.root, parts.key, parts.value_name);
  if (!value) throw ScriptError(kFileNotFoundHresult, u"Unable to open registry key \"" + name + u"\" for reading.");
  switch (value->type) {
    case core::REG_DWORD: return Variant(static_cast<std::int32_t>(value->dword));
    case core::REG_BINARY: {
      std::vector<Variant> bytes;
      for (std::uint8_t byte : value->bytes) bytes.push_back(Variant(byte));
      return builtin::MakeArray(std::move(bytes));
    }
    default: return Variant(value->text);
  }
}

}  // namespace

std::vector<CString> CommandLineArguments(const CString& command_line) {
  std::vector<CString> argv = SplitCommandLine(ExpandEnvironment(command_line));
  if (argv.empty()) Throw(errors::kInvalidCall);
  return argv;
}

void StartCommandLine(core::Process& process, const CString& command_line, core::ProcessOptions options) {
  options.argv = CommandLineArguments(command_line);
  if (!process.Start(options)) {
    throw ScriptError(kFileNotFoundHresult, u"The system cannot find the file specified. (" + process.GetError() + u")");
  }
}

std::vector<CString> SplitCommandLine(const CString& command_line) {
  std::vector<CString> argv;
  const std::u16string& text = command_line.Str();
  std::u16string current;
  bool in_quotes = false;
  bool has_token = false;
  for (std::size_t idx = 0; idx < text.size(); ++idx) {
    char16_t ch = text[idx];
    if (ch == u'"') {
      if (in_quotes && idx + 1 < text.size() && text[idx + 1] == u'"') {
        current.push_back(u'"');
        ++idx;
      } else {
        in_quotes = !in_quotes;
      }
      has_token = true;
    } else if ((ch == u' ' || ch == u'\t') && !in_quotes) {
      if (has_token) argv.push_back(CString(current));
      current.clear();
      has_token = false;
    } else {
      current.push_back(ch);
      has_token = true;
    }
  }
  if (has_token) argv.push_back(CString(current));
  return argv;
}

CString ExpandEnvironment(const CString& input) {
  const std::u16string& text = input.Str();
  std::u16string result;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t open = text.find(u'%', pos);
    std::size_t close = open == std::u16string::npos ? open : text.find(u'%', open + 1);
    if (close == std::u16string::npos) {
      result.append(text, pos, std::u16string::npos);
      break;
    }
    result.append(text, pos, open - pos);
    std::string name = CString(text.substr(open + 1, close - open - 1)).ToUtf8();
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value) {
      result += CString(value).Str();
      pos = close + 1;
    } else {
      result.append(text, open, close - open);
      pos = close;  // the closing % may open the next name
    }
  }
  return CString(std::move(result));
}

const core::MemberTable<ShellObject>& ShellObject::Members() {
  static const auto table =
      core::MemberTable<ShellObject>()
          .Method(u"Run", [](ShellObject&, Args args) { return RunCommand(args); })
          .Method(u"RegRead", [](ShellObject&, Args args) {
            core::RequireArgs(args, 1, 1);
            return RegRead(ToStr(args[0]));
          })
          .Method(u"ExpandEnvironmentStrings", [](ShellObject&, Args args) {
            core::RequireArgs(args, 1, 1);
            return Variant(ExpandEnvironment(ToStr(args[0])));
          })
          .Property(u"Environment", [](ShellObject&, Args args) {
            auto environment = std::make_shared<EnvironmentObject>();
            if (args.size() > 1) Throw(errors::kWrongArgCount);
            return Variant(std::static_pointer_cast<core::Dispatch>(environment));
          })
          .Property(u"CurrentDirectory",
                    [](ShellObject&, Args) {
                      std::error_code error;
                      return Variant(CString(std::filesystem::current_path(error).string()));
                    },
                    [](ShellObject&, Args, const Variant& value) {
                      std::error_code error;
                      std::filesystem::current_path(ToStr(value).ToUtf8(), error);
                      if (error) Throw(errors::kPathNotFound);
                    })
          .Method(u"RegWrite", [](ShellObject&, Args args) { return RegWrite(args); })
          .Method(u"RegDelete", [](ShellObject&, Args args) {
            core::RequireArgs(args, 1, 1);
            return RegDelete(ToStr(args[0]));
          })
          .Method(u"Exec", [](ShellObject&, Args args) {
            core::RequireArgs(args, 1, 1);
            return StartExec(ToStr(args[0]));
          })
          .Method(u"Popup", [](ShellObject&, Args) { return Variant(-1); })
          .Property(u"SpecialFolders", [](ShellObject&, Args args) {
            if (args.size() > 1) Throw(errors::kWrongArgCount);
            return args.empty() ? SpecialFoldersCollection() : Variant(SpecialFolderPath(ToStr(args[0])));
          });
  return table;
}

}  // namespace pelmaris::script
