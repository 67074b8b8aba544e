#include "platform/script/shell_exec.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/folders.h"
#include "platform/core/process.h"
#include "platform/core/text_codec.h"
#include "platform/script/builtin_impl.h"
#include "platform/script/host.h"
#include "platform/script/shell_object.h"
#include "platform/script/wscript_object.h"

namespace pelmaris::script {
namespace {

namespace fs = std::filesystem;
using Args = std::span<core::Variant>;
using core::Variant;

// The running program and the folder of its output files, shared by the Exec object and its
// streams.
struct ExecState {
  core::Process process;
  fs::path folder;
  ~ExecState() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  void WaitForEnd() {
    if (process.IsStarted() && !process.GetExitCode()) process.Wait();
  }
};

// One output of the program, readable once it has ended.
class ExecStream : public core::DispatchObject<ExecStream> {
 public:
  ExecStream(std::shared_ptr<ExecState> state, fs::path file) : state_(std::move(state)), file_(std::move(file)) {}
  static const core::MemberTable<ExecStream>& Members();
  CString TypeName() const override { return u"TextStream"; }

 private:
  const std::u16string& Text() {
    if (loaded_) return text_;
    state_->WaitForEnd();
    std::ifstream input(file_, std::ios::binary);
    std::ostringstream bytes;
    bytes << input.rdbuf();
    text_ = core::DecodeText(bytes.str());
    loaded_ = true;
    return text_;
  }
  bool AtEnd() { return position_ >= Text().size(); }
  CString ReadLine() {
    const std::u16string& text = Text();
    if (position_ >= text.size()) Throw(errors::kInputPastEnd);
    std::size_t end = text.find(u'\n', position_);
    if (end == std::u16string::npos) end = text.size();
    std::size_t stop = end > position_ && text[end - 1] == u'\r' ? end - 1 : end;
    CString line(text.substr(position_, stop - position_));
    position_ = end + 1;
    return line;
  }
  CString ReadAll() {
    const std::u16string& text = Text();
    CString rest(position_ < text.size() ? text.substr(position_) : std::u16string());
    position_ = text.size();
    return rest;
  }

  std::shared_ptr<ExecState> state_;
  fs::path file_;
  std::u16string text_;
  bool loaded_ = false;
  std::size_t position_ = 0;
};

const core::MemberTable<ExecStream>& ExecStream::Members() {
  static const auto table = core::MemberTable<ExecStream>()
                                .Method(u"ReadLine", [](ExecStream& s, Args) { return Variant(s.ReadLine()); })
                                .Method(u"ReadAll", [](ExecStream& s, Args) { return Variant(s.ReadAll()); })
                                .Property(u"AtEndOfStream", [](ExecStream& s, Args) { return Variant(s.AtEnd()); });
  return table;
}

class ExecObject : public core::DispatchObject<ExecObject> {
 public:
  explicit ExecObject(std::shared_ptr<ExecState> state) : state_(std::move(state)) {
    std_out_ = Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<ExecStream>(state_, state_->folder / "out")));
    std_err_ = Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<ExecStream>(state_, state_->folder / "err")));
  }
  static const core::MemberTable<ExecObject>& Members();
  CString TypeName() const override { return u"IWshExec"; }

 private:
  bool Running() { return state_->process.IsRunning(); }
  std::shared_ptr<ExecState> state_;
  Variant std_out_;
  Variant std_err_;
};

const core::MemberTable<ExecObject>& ExecObject::Members() {
  static const auto table =
      core::MemberTable<ExecObject>()
          .Property(u"Status", [](ExecObject& e, Args) { return Variant(e.Running() ? 0 : 1); })
          .Property(u"ExitCode", [](ExecObject& e, Args) {
            e.Running();
            return Variant(e.state_->process.GetExitCode().value_or(0));
          })
          .Property(u"ProcessID", [](ExecObject& e, Args) { return Variant(static_cast<std::int32_t>(e.state_->process.GetId())); })
          .Property(u"StdOut", [](ExecObject& e, Args) { return e.std_out_; })
          .Property(u"StdErr", [](ExecObject& e, Args) { return e.std_err_; })
          .Method(u"Terminate", [](ExecObject& e, Args) {
            e.state_->process.Terminate();
            return Variant();
          });
  return table;
}

class SpecialFoldersObject : public core::DispatchObject<SpecialFoldersObject> {
 public:
  static const core::MemberTable<SpecialFoldersObject>& Members();
  CString TypeName() const override { return u"IWshCollection"; }
  std::unique_ptr<core::Enumerator> NewEnum() override {
    std::vector<Variant> paths;
    for (const char16_t* name : kNames) paths.push_back(Variant(SpecialFolderPath(name)));
    return EnumerateValues(std::move(paths));
  }
  static constexpr const char16_t* kNames[] = {u"Desktop", u"MyDocuments", u"Templates", u"Fonts", u"AppData"};
};

const core::MemberTable<SpecialFoldersObject>& SpecialFoldersObject::Members() {
  static const auto table = core::MemberTable<SpecialFoldersObject>()
                                .Property(u"Item", [](SpecialFoldersObject&, Args args) {
                                  core::RequireArgs(args, 1, 1);
                                  return Variant(SpecialFolderPath(ToStr(args[0])));
                                })
                                .Property(u"Count", [](SpecialFoldersObject&, Args) { return Variant(5); })
                                .Default(u"Item");
  return table;
}

}  // namespace

Variant StartExec(const CString& command_line) {
  auto state = std::make_shared<ExecState>();
  std::string pattern = (fs::temp_directory_path() / "pelmaris_exec_XXXXXX").string();
  if (!::mkdtemp(pattern.data())) Throw(errors::kPermissionDenied);
  state->folder = pattern;
  core::ProcessOptions options;
  options.stdout_file = CString((state->folder / "out").string());
  options.stderr_file = CString((state->folder / "err").string());
  options.stdin_text = std::string();
  StartCommandLine(state->process, command_line, std::move(options));
  return Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<ExecObject>(std::move(state))));
}

CString SpecialFolderPath(const CString& name) {
  CString folded = name;
  folded.MakeLower();
  if (folded == u"desktop") return core::GetHomeFolder() + u"/Desktop";
  if (folded == u"mydocuments") return core::GetHomeFolder() + u"/Documents";
  if (folded == u"templates") return core::GetHomeFolder() + u"/Templates";
  if (folded == u"fonts") return core::GetLocalAppDataFolder() + u"/fonts";
  if (folded == u"appdata") return core::GetLocalAppDataFolder();
  return CString();
}

Variant SpecialFoldersCollection() { return Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<SpecialFoldersObject>())); }

}  // namespace pelmaris::script
