#include "platform/script/wscript_object.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/script/builtin_impl.h"
#include "platform/script/engine.h"

namespace pelmaris::script {
namespace {

using Args = std::span<core::Variant>;

class ValueEnumerator : public core::Enumerator {
 public:
  explicit ValueEnumerator(std::vector<core::Variant> values) : values_(std::move(values)) {}
  bool Next(core::Variant& item) override {
    if (next_ >= values_.size()) return false;
    item = values_[next_++];
    return true;
  }

 private:
  std::vector<core::Variant> values_;
  std::size_t next_ = 0;
};

// Standard streams seen as text streams.
class StdStream : public core::DispatchObject<StdStream> {
 public:
  enum class Kind { Out, Err, In };
  StdStream(ScriptHost& host, Kind kind) : host_(host), kind_(kind) {}
  static const core::MemberTable<StdStream>& Members();
  CString TypeName() const override { return u"TextStream"; }

 private:
  void Put(const CString& text) {
    if (kind_ == Kind::In) Throw(errors::kBadFileMode);
    if (kind_ == Kind::Out) host_.WriteOut(text);
    else host_.WriteErr(text);
  }
  CString TakeLine() {
    if (kind_ != Kind::In) Throw(errors::kBadFileMode);
    if (pending_) {
      CString line = *pending_;
      pending_.reset();
      ++line_;
      return line;
    }
    std::optional<CString> line = host_.ReadLine();
    if (!line) Throw(errors::kInputPastEnd);
    ++line_;
    return *line;
  }
  bool AtEnd() {
    if (kind_ != Kind::In) Throw(errors::kBadFileMode);
    if (!pending_) pending_ = host_.ReadLine();
    return !pending_.has_value();
  }

  ScriptHost& host_;
  Kind kind_;
  std::optional<CString> pending_;
  int line_ = 1;
};

const core::MemberTable<StdStream>& StdStream::Members() {
  static const auto table =
      core::MemberTable<StdStream>()
          .Method(u"Write", [](StdStream& s, Args args) {
            core::RequireArgs(args, 1, 1);
            s.Put(ToStrOrEmpty(args[0]));
            return core::Variant();
          })
          .Method(u"WriteLine", [](StdStream& s, Args args) {
            core::RequireArgs(args, 0, 1);
            s.Put((args.empty() ? CString() : ToStrOrEmpty(args[0])) + u"\r\n");
            return core::Variant();
          })
          .Method(u"WriteBlankLines", [](StdStream& s, Args args) {
            core::RequireArgs(args, 1, 1);
            CString lines;
            for (std::int32_t idx = 0; idx < ToLong(args[0]); ++idx) lines += u"\r\n";
            s.Put(lines);
            return core::Variant();
          })
          .Method(u"ReadLine", [](StdStream& s, Args) { return core::Variant(s.TakeLine()); })
          .Method(u"ReadAll", [](StdStream& s, Args) {
            CString all;
            while (!s.AtEnd()) all += s.TakeLine() + u"\r\n";
            return core::Variant(all);
          })
          .Property(u"AtEndOfStream", [](StdStream& s, Args) { return core::Variant(s.AtEnd()); })
          .Property(u"AtEndOfLine", [](StdStream& s, Args) { return core::Variant(s.AtEnd()); })
          .Property(u"Line", [](StdStream& s, Args) { return core::Variant(s.line_); })
          .Method(u"Close", [](StdStream&, Args) { return core::Variant(); });
  return table;
}

CString JoinEcho(Args args) {
  CString text;
  for (std::size_t idx = 0; idx < args.size(); ++idx) {
    if (idx > 0) text += u" ";
    const core::Variant& value = args[idx];
    if (value.IsMissing()) continue;
    text += value.IsNull() ? CString(u"Null") : ToStrOrEmpty(value);
  }
  return text;
}

}  // namespace

std::unique_ptr<core::Enumerator> EnumerateValues(std::vector<core::Variant> values) {
  return std::make_unique<ValueEnumerator>(std::move(values));
}

WScriptObject::WScriptObject(ScriptHost& host, const RunOptions& options)
    : host_(host), script_path_(options.script_path), host_program_(options.host_program), interactive_(options.interactive) {
  arguments_ = core::Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<ArgumentsObject>(options.arguments)));
  std_out_ = core::Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<StdStream>(host, StdStream::Kind::Out)));
  std_err_ = core::Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<StdStream>(host, StdStream::Kind::Err)));
  std_in_ = core::Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<StdStream>(host, StdStream::Kind::In)));
}

const core::MemberTable<WScriptObject>& WScriptObject::Members() {
  static const auto table =
      core::MemberTable<WScriptObject>()
          .Method(u"Echo", [](WScriptObject& w, Args args) {
            w.host_.WriteOut(JoinEcho(args) + u"\r\n");
            return core::Variant();
          })
          .Method(u"Quit", [](WScriptObject&, Args args) -> core::Variant {
            core::RequireArgs(args, 0, 1);
            throw QuitRequest{args.empty() || args[0].IsMissing() ? 0 : ToLong(args[0])};
          })
          .Method(u"Sleep", [](WScriptObject&, Args args) {
            core::RequireArgs(args, 1, 1);
            std::int32_t millis = ToLong(args[0]);
            if (millis > 0) std::this_thread::sleep_for(std::chrono::milliseconds(millis));
            return core::Variant();
          })
          .Property(u"Arguments", [](WScriptObject& w, Args args) {
            if (args.empty()) return w.arguments_;
            return w.arguments_.GetObject()->Invoke(core::kDispIdValue, core::InvokeKind::PropertyGet, args);
          })
          .Property(u"StdOut", [](WScriptObject& w, Args) { return w.std_out_; })
          .Property(u"StdErr", [](WScriptObject& w, Args) { return w.std_err_; })
          .Property(u"StdIn", [](WScriptObject& w, Args) { return w.std_in_; })
          .Property(u"ScriptFullName", [](WScriptObject& w, Args) {
            std::error_code error;
            std::filesystem::path full = std::filesystem::absolute(w.script_path_.ToUtf8(), error);
            return core::Variant(CString(error ? w.script_path_.ToUtf8() : full.lexically_normal().string()));
          })
          .Property(u"ScriptName", [](WScriptObject& w, Args) {
            return core::Variant(CString(std::filesystem::path(w.script_path_.ToUtf8()).filename().string()));
          })
          .Property(u"Interactive", [](WScriptObject& w, Args) { return core::Variant(w.interactive_); },
                    [](WScriptObject& w, Args, const core::Variant& value) { w.interactive_ = ToBool(value); })
          .Property(u"Name", [](WScriptObject&, Args) { return core::Variant(u"Windows Script Host"); })
          .Property(u"Version", [](WScriptObject&, Args) { return core::Variant(u"5.8"); })
          .Property(u"FullName", [](WScriptObject& w, Args) { return core::Variant(w.host_program_); })
          .Property(u"Path", [](WScriptObject& w, Args) {
            return core::Variant(CString(std::filesystem::path(w.host_program_.ToUtf8()).parent_path().string()));
          })
          .Default(u"Name");
  return table;
}

namespace {

bool IsNamedArgument(const CString& argument) { return argument.GetLength() > 1 && argument[0] == u'/'; }

// A collection property: with arguments, the item they name (Arguments.Named("x")).
core::Variant ItemOf(const core::Variant& collection, Args args) {
  if (collection.IsEmpty()) Throw(errors::kNotSupported);
  if (args.empty()) return collection;
  return collection.GetObject()->Invoke(core::kDispIdValue, core::InvokeKind::PropertyGet, args);
}

}  // namespace

ArgumentsObject::ArgumentsObject(std::vector<CString> items, bool with_parts) : items_(std::move(items)) {
  if (!with_parts) return;
  std::vector<CString> unnamed;
  for (const CString& item : items_) {
    if (!IsNamedArgument(item)) unnamed.push_back(item);
  }
  unnamed_ = core::Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<ArgumentsObject>(std::move(unnamed), false)));
  named_ = core::Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<NamedArgumentsObject>(items_)));
}

core::Variant ArgumentsObject::Item(Args args) {
  core::RequireArgs(args, 1, 1);
  std::int32_t index = ToLong(args[0]);
  if (index < 0 || index >= static_cast<std::int32_t>(items_.size())) Throw(errors::kSubscriptOutOfRange);
  return core::Variant(items_[static_cast<std::size_t>(index)]);
}

const core::MemberTable<ArgumentsObject>& ArgumentsObject::Members() {
  static const auto table =
      core::MemberTable<ArgumentsObject>()
          .Method(u"Item", [](ArgumentsObject& a, Args args) { return a.Item(args); })
          .Property(u"Count", [](ArgumentsObject& a, Args) { return core::Variant(static_cast<std::int32_t>(a.items_.size())); })
          .Property(u"Length", [](ArgumentsObject& a, Args) { return core::Variant(static_cast<std::int32_t>(a.items_.size())); })
          .Property(u"Named", [](ArgumentsObject& a, Args args) { return ItemOf(a.named_, args); })
          .Property(u"Unnamed", [](ArgumentsObject& a, Args args) { return ItemOf(a.unnamed_, args); })
          .Default(u"Item");
  return table;
}

NamedArgumentsObject::NamedArgumentsObject(const std::vector<CString>& arguments) {
  for (const CString& argument : arguments) {
    if (!IsNamedArgument(argument)) continue;
    int colon = argument.Find(u':');
    CString name = colon < 0 ? argument.Mid(1) : argument.Mid(1, colon - 1);
    core::Variant value = colon < 0 ? core::Variant() : core::Variant(argument.Mid(colon + 1));
    items_.emplace_back(name, value);
  }
}

const core::Variant* NamedArgumentsObject::Find(const core::Variant& name) const {
  CString wanted = ToStr(name);
  // The last of repeated names wins.
  for (auto item = items_.rbegin(); item != items_.rend(); ++item) {
    if (item->first.CompareNoCase(wanted.GetString()) == 0) return &item->second;
  }
  return nullptr;
}

const core::MemberTable<NamedArgumentsObject>& NamedArgumentsObject::Members() {
  static const auto table =
      core::MemberTable<NamedArgumentsObject>()
          .Property(u"Item", [](NamedArgumentsObject& n, Args args) {
            core::RequireArgs(args, 1, 1);
            const core::Variant* value = n.Find(args[0]);
            return value ? *value : core::Variant();
          })
          .Method(u"Exists", [](NamedArgumentsObject& n, Args args) {
            core::RequireArgs(args, 1, 1);
            return core::Variant(n.Find(args[0]) != nullptr);
          })
          .Property(u"Count", [](NamedArgumentsObject& n, Args) { return core::Variant(static_cast<std::int32_t>(n.items_.size())); })
          .Property(u"Length", [](NamedArgumentsObject& n, Args) { return core::Variant(static_cast<std::int32_t>(n.items_.size())); })
          .Default(u"Item");
  return table;
}

std::unique_ptr<core::Enumerator> NamedArgumentsObject::NewEnum() {
  std::vector<core::Variant> names;
  for (const auto& item : items_) names.push_back(core::Variant(item.first));
  return EnumerateValues(std::move(names));
}

std::unique_ptr<core::Enumerator> ArgumentsObject::NewEnum() {
  std::vector<core::Variant> values(items_.begin(), items_.end());
  return EnumerateValues(std::move(values));
}

}  // namespace pelmaris::script
