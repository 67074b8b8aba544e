/*
 * Turns the parameters a script sets up into the values of one run. ScriptParameters::Values pairs
 * its items with the array the run was given, and ScriptParameter::Bound converts the chosen value
 * to the declared type through AsDeclared. Items are held by shared pointer, so a change a script
 * makes to a parameter after Append reaches the next run. Define stores type and direction
 * unchecked; Bound is where an unsuitable one raises an error.
 */
#include "platform/data/script_parameters.h"

#include <algorithm>

#include "platform/data/data_error.h"
#include "platform/data/recordset.h"
#include "platform/script/decimal_ops.h"
#include "platform/script/script_error.h"

namespace pelmaris::data {
namespace {

using core::MemberTable;
using core::Variant;
using Args = ScriptArgs;

// Plain integers are read as 64-bit values directly, because a double holds just 53 bits of
// precision: 9007199254740993 would come back as 9007199254740992. Other values go through a
// double and are rounded.
std::int64_t ToBigInt(const Variant& value) {
  const auto type = value.Type();
  if (value.IsIntegral() && type != core::VarType::Currency && type != core::VarType::Bool &&
      type != core::VarType::Error) {
    return value.Int();
  }
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  const double rounded = script::RoundHalfEven(script::ToDouble(value));
  // The upper bound is excluded because 2^63 is exact as a double but one more than the largest
  // int64. Writing the test as a negated range also catches NaN, which fails both comparisons; the
  // cast below would be undefined for it.
  if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) script::Throw(script::errors::kOverflow);
  return static_cast<std::int64_t>(rounded);
}

// The value in the subtype the declared type stands for; Empty and Null stay as they are.
Variant AsDeclared(const Variant& value, int type, const std::u16string& label) {
  // Tested before the switch, so an Empty or Null passes even with a type the switch would refuse.
  if (value.IsEmpty() || value.IsNull()) return value;
  switch (type) {
    // adEmpty is the type of a parameter that declared none; its value goes out unconverted.
    case adEmpty:
    case adVariant: return value;
    case adTinyInt:
    case adInteger: return Variant(script::ToLong(value));
    case adSmallInt: return Variant(script::ToInteger(value));
    case adUnsignedTinyInt: return Variant(script::ToByte(value));
    case adBigInt: return Variant(static_cast<long long>(ToBigInt(value)));
    case adSingle:
    case adDouble: return Variant(script::ToDouble(value));
    case adDecimal:
    case adNumeric: return Variant(script::ToDecimal(value));
    case adCurrency: return Variant::Currency(script::ToCurrency(value));
    case adBoolean: return Variant(script::ToBool(value));
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp: return Variant::Date(script::ToDate(value));
    case adBSTR:
    case adChar:
    case adVarChar:
    case adLongVarChar:
    case adWChar:
    case adVarWChar:
    case adLongVarWChar:
    case adGUID: return Variant(script::ToStr(value));
    default:
      ThrowDataError(kErrParameter,
                     FormatString(u"Parameter %s has the type %d, whose values cannot be sent to the data source.",
                                  {label, type})
                         .Str());
  }
}

}  // namespace

void ScriptParameter::Define(Args args) {
  core::RequireArgs(args, 0, 5);
  name_ = TextArg(args, 0);
  type_ = static_cast<int>(LongArg(args, 1, adEmpty));
  direction_ = static_cast<int>(LongArg(args, 2, adParamInput));
  size_ = LongArg(args, 3, 0);
  // Without a fifth argument value_ keeps what it held before.
  if (Given(args, 4)) value_ = script::DefaultValue(args[4]);
}

// The value comes from the caller instead of value_, so that Values can put a replacement in for
// one run and leave the parameter unchanged. The index serves the label in error messages.
Parameter ScriptParameter::Bound(const Variant& value, size_t index) const {
  const auto label = ParameterLabel(name_.Str(), index);
  if (direction_ != adParamInput && direction_ != adParamUnknown) {
    ThrowDataError(kErrParameter, u"Parameter " + label + u" is an output parameter: only input values can be sent.");
  }
  return {name_.Str(), type_, AsDeclared(value, type_, label)};
}

const MemberTable<ScriptParameter>& ScriptParameter::Members() {
  static const auto table =
      MemberTable<ScriptParameter>()
          .Property(
              u"Name", [](ScriptParameter& p, Args) { return Variant(p.name_); },
              [](ScriptParameter& p, Args, const Variant& value) { p.name_ = script::ToStr(value); })
          .Property(u"Type", GetWhole(&ScriptParameter::type_), PutWhole(&ScriptParameter::type_))
          .Property(u"Direction", GetWhole(&ScriptParameter::direction_),
                    PutWhole(&ScriptParameter::direction_))
          .Property(u"Size", GetWhole(&ScriptParameter::size_), PutWhole(&ScriptParameter::size_))
          .Property(u"Precision", GetWhole(&ScriptParameter::precision_),
                    PutWhole(&ScriptParameter::precision_))
          .Property(u"NumericScale", GetWhole(&ScriptParameter::numeric_scale_),
                    PutWhole(&ScriptParameter::numeric_scale_))
          .Property(
              u"Value", [](ScriptParameter& p, Args) { return p.value_; },
              [](ScriptParameter& p, Args, const Variant& value) { p.value_ = script::DefaultValue(value); })
          .Default(u"Value");
  return table;
}

// With two parameters and the array (missing, 7, 9), the result is the first parameter's own
// value, 7 converted to the second's type, and 9 without name or type.
std::vector<Parameter> ScriptParameters::Values(const Variant& given) const {
  std::vector<Variant> replacements;
  if (!given.IsMissing()) {
    if (!given.IsArray()) {
      ThrowDataError(kErrArguments, u"Arguments are of the wrong type, are out of acceptable range, or are in "
                                    u"conflict with one another.");
    }
    replacements = given.GetArray()->Items();
  }
  std::vector<Parameter> values;
  // Runs to the longer of the two lists, so a short array leaves the remaining parameters with
  // their own values.
  for (size_t i = 0; i < std::max(items_.size(), replacements.size()); ++i) {
    const bool replaced = i < replacements.size() && !replacements[i].IsMissing();
    const Variant value = replaced ? script::DefaultValue(replacements[i]) : Variant();
    // A gap in the array beyond the parameters still adds an entry, with an empty value, so that
    // the values after it keep their positions.
    if (i >= items_.size()) {
      values.push_back({u"", adEmpty, value});
      continue;
    }
    values.push_back(items_[i]->Bound(replaced ? value : items_[i]->Value(), i));
  }
  return values;
}

// A string is looked up as a name, ignoring case, even if it looks like a number; anything else is
// converted to a zero-based index. Append does not check for duplicate names, and the first match
// wins.
size_t ScriptParameters::IndexOf(const Variant& key) const {
  const Variant value = script::DefaultValue(key);
  if (value.IsString()) {
    for (size_t i = 0; i < items_.size(); ++i) {
      if (items_[i]->Name().CompareNoCase(value.GetString()) == 0) return i;
    }
    ThrowItemNotFound();
  }
  const int index = script::ToLong(value);
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) ThrowItemNotFound();
  return static_cast<size_t>(index);
}

const MemberTable<ScriptParameters>& ScriptParameters::Members() {
  static const auto table =
      MemberTable<ScriptParameters>()
          .Property(u"Count", [](ScriptParameters& p, Args) { return Variant(static_cast<int>(p.items_.size())); })
          .Property(u"Item",
                    [](ScriptParameters& p, Args args) {
                      core::RequireArgs(args, 1, 1);
                      return Variant(std::static_pointer_cast<core::Dispatch>(p.items_[p.IndexOf(args[0])]));
                    })
          .Method(u"Append",
                  [](ScriptParameters& p, Args args) {
                    core::RequireArgs(args, 1, 1);
                    auto parameter =
                        args[0].IsObject() ? std::dynamic_pointer_cast<ScriptParameter>(args[0].GetObject()) : nullptr;
                    // The pointer is null for a value that is no object as well as for an object
                    // of another class, so this one test keeps both out of items_.
                    if (!parameter) throw core::DispatchError(core::dispatch_errors::kTypeMismatch, u"Type mismatch");
                    p.items_.push_back(std::move(parameter));
                    return Variant();
                  })
          .Method(u"Delete",
                  [](ScriptParameters& p, Args args) {
                    core::RequireArgs(args, 1, 1);
                    // IndexOf throws for an unknown key before erase runs, leaving the list as it
                    // was. Parameters behind the removed one move down by one index.
                    p.items_.erase(p.items_.begin() + static_cast<std::ptrdiff_t>(p.IndexOf(args[0])));
                    return Variant();
                  })
          .Default(u"Item");
  return table;
}

std::unique_ptr<core::Enumerator> ScriptParameters::NewEnum() {
  struct Items : core::Enumerator {
    std::vector<std::shared_ptr<ScriptParameter>> items;
    size_t next = 0;
    bool Next(Variant& item) override {
      if (next >= items.size()) return false;
      item = Variant(std::static_pointer_cast<core::Dispatch>(items[next++]));
      return true;
    }
  };
  auto items = std::make_unique<Items>();
  // The enumerator works on a copy of the list, so a script may call Append or Delete inside its
  // loop: the loop still visits the parameters present at its start, and the shared pointers keep
  // removed ones alive.
  items->items = items_;
  return items;
}

}  // namespace pelmaris::data
