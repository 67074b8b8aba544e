#pragma once
// RegExp (New RegExp or VBScript.RegExp) over the standard ECMAScript regular expressions,
// whose syntax the language's patterns share.
#include "platform/core/dispatch.h"

namespace pelmaris::script {

class RegExpObject : public core::DispatchObject<RegExpObject> {
 public:
  static const core::MemberTable<RegExpObject>& Members();
  CString TypeName() const override { return u"IRegExp2"; }

  CString pattern;
  bool ignore_case = false;
  bool global = false;
  bool multi_line = false;
};

}  // namespace pelmaris::script
