#pragma once
// ADODB.Parameter and ADODB.Parameters for scripts: the values a command sends for the "?"
// markers of its text.
#include <memory>
#include <vector>

#include "platform/core/variant.h"
#include "platform/data/ado_script_object.h"
#include "platform/data/ado_types.h"
#include "platform/data/parameter.h"

namespace pelmaris::data {

class ScriptParameter : public AdoObject<ScriptParameter> {
 public:
  static constexpr const char16_t* kSource = u"ADODB.Parameter";
  CString TypeName() const override { return u"Parameter"; }
  static const core::MemberTable<ScriptParameter>& Members();

  // CreateParameter's arguments: Name, Type, Direction, Size, Value, each optional.
  void Define(ScriptArgs args);
  // What the statement takes for this marker: value converted to the declared type by the
  // language's rules (in the user's locale, as the script's own conversions are).
  Parameter Bound(const core::Variant& value, size_t index) const;
  const core::Variant& Value() const { return value_; }
  const CString& Name() const { return name_; }

 private:
  CString name_;
  int type_ = adEmpty;
  int direction_ = adParamInput;
  long size_ = 0;
  int precision_ = 0;
  int numeric_scale_ = 0;
  core::Variant value_;
};

class ScriptParameters : public AdoObject<ScriptParameters> {
 public:
  static constexpr const char16_t* kSource = u"ADODB.Parameters";
  CString TypeName() const override { return u"Parameters"; }
  static const core::MemberTable<ScriptParameters>& Members();
  std::unique_ptr<core::Enumerator> NewEnum() override;

  // The values of one run: each parameter's own, unless the array Execute was given holds one
  // in its place; values beyond the parameters go as they are.
  std::vector<Parameter> Values(const core::Variant& given) const;

 private:
  size_t IndexOf(const core::Variant& key) const;
  std::vector<std::shared_ptr<ScriptParameter>> items_;
};

}  // namespace pelmaris::data
