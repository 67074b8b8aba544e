#pragma once
// RegExp (New RegExp or VBScript.RegExp) on PCRE2's 16-bit library in its JavaScript-like
// mode: subjects are our UTF-16 text as it is, patterns are compiled once per setting and
// run under match and depth limits, so a runaway pattern is a run-time error, not a crash.
#include <memory>

#include "platform/core/dispatch.h"
#include "platform/script/object_registry.h"

namespace pelmaris::script {

class CompiledPattern;

class RegExpObject : public core::DispatchObject<RegExpObject> {
 public:
  RegExpObject();
  ~RegExpObject() override;
  static const core::MemberTable<RegExpObject>& Members();
  CString TypeName() const override { return u"IRegExp2"; }

  // The pattern compiled for the current settings; compiled again after any of them changed.
  const CompiledPattern& Compiled();

  CString pattern;
  bool ignore_case = false;
  bool global = false;
  bool multi_line = false;

 private:
  std::shared_ptr<CompiledPattern> compiled_;
};

// Matches(i).Value: the match's text without the match object.
std::pair<const void*, ItemValueReader> MatchesItemValueReader();

}  // namespace pelmaris::script
