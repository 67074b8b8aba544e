#pragma once
// The WScript object of a running script and its helpers (Arguments, StdOut/StdErr/StdIn).
#include <memory>
#include <vector>

#include "platform/core/dispatch.h"
#include "platform/script/host.h"

namespace pelmaris::script {

class WScriptObject : public core::DispatchObject<WScriptObject> {
 public:
  WScriptObject(ScriptHost& host, const RunOptions& options);
  static const core::MemberTable<WScriptObject>& Members();
  CString TypeName() const override { return u"Object"; }

 private:
  ScriptHost& host_;
  CString script_path_;
  CString host_program_;
  bool interactive_;
  core::Variant arguments_;
  core::Variant std_out_;
  core::Variant std_err_;
  core::Variant std_in_;
};

// A read-only list of texts: WScript.Arguments, and its Unnamed part (the arguments that do
// not start with "/").
class ArgumentsObject : public core::DispatchObject<ArgumentsObject> {
 public:
  explicit ArgumentsObject(std::vector<CString> items, bool with_parts = true);
  static const core::MemberTable<ArgumentsObject>& Members();
  CString TypeName() const override { return u"Object"; }
  std::unique_ptr<core::Enumerator> NewEnum() override;

 private:
  core::Variant Item(std::span<core::Variant> args);
  std::vector<CString> items_;
  core::Variant named_;
  core::Variant unnamed_;
};

// WScript.Arguments.Named: "/name:value" arguments by name (any case); "/name" alone has an
// Empty value.
class NamedArgumentsObject : public core::DispatchObject<NamedArgumentsObject> {
 public:
  explicit NamedArgumentsObject(const std::vector<CString>& arguments);
  static const core::MemberTable<NamedArgumentsObject>& Members();
  CString TypeName() const override { return u"Object"; }
  std::unique_ptr<core::Enumerator> NewEnum() override;

 private:
  const core::Variant* Find(const core::Variant& name) const;
  std::vector<std::pair<CString, core::Variant>> items_;
};

// Makes a For Each enumerator over a snapshot of values.
std::unique_ptr<core::Enumerator> EnumerateValues(std::vector<core::Variant> values);

}  // namespace pelmaris::script
