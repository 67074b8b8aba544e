/*
 * Implements the script language's built-in functions and named constants, together with the two
 * lookups that find them by folded name. The functions share one signature: they take a Frame and
 * a list of argument pointers, return a Variant, and report bad input by throwing a script error.
 * BuildTable pairs functions with their names and argument counts, and BuildConstants does the
 * same for constants and their values. Both tables are built on the first lookup and then stay
 * unchanged, so callers receive pointers into them, or null for an unknown name. The random seed
 * is the state kept between calls; it belongs to the engine, and Rnd and Randomize both update it.
 */
#include "platform/script/builtins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "platform/script/builtin_impl.h"
#include "platform/script/date_math.h"
#include "platform/script/decimal_ops.h"
#include "platform/script/lexer.h"

namespace pelmaris::script {
namespace {

using builtin::Arg;
using builtin::LongArg;

// ---- conversions ----
Variant FnCBool(Frame&, BuiltinArgs args) { return Variant(ToBool(*args[0])); }
Variant FnCByte(Frame&, BuiltinArgs args) { return Variant(ToByte(*args[0])); }
Variant FnCCur(Frame&, BuiltinArgs args) { return Variant::Currency(ToCurrency(*args[0])); }
Variant FnCDate(Frame&, BuiltinArgs args) { return Variant::Date(ToDate(*args[0])); }
Variant FnCDbl(Frame&, BuiltinArgs args) { return Variant(ToDouble(*args[0])); }
Variant FnCInt(Frame&, BuiltinArgs args) { return Variant(ToInteger(*args[0])); }
Variant FnCLng(Frame&, BuiltinArgs args) { return Variant(ToLong(*args[0])); }
Variant FnCSng(Frame&, BuiltinArgs args) {
  double value = ToDouble(*args[0]);
  // The range is checked on the double, before narrowing, because a value beyond the float range
  // has no usable float form. CSng(1e39) therefore raises overflow instead of returning infinity.
  if (std::fabs(value) > 3.402823466e38) Throw(errors::kOverflow);
  return Variant(static_cast<float>(value));
}
Variant FnCStr(Frame&, BuiltinArgs args) { return Variant(ToStr(*args[0])); }
// Returns the argument itself when it is already a string, and null when a real conversion by
// FnCStr is needed. The pointer refers to the caller's argument, so it is valid only as long as
// that argument is.
const Variant* CStrAsIs(BuiltinArgs args) { return args[0]->IsString() ? args[0] : nullptr; }

// ---- type tests ----
Variant FnIsArray(Frame&, BuiltinArgs args) { return Variant(args[0]->IsArray()); }
Variant FnIsEmpty(Frame&, BuiltinArgs args) { return Variant(args[0]->IsEmpty()); }
Variant FnIsNull(Frame&, BuiltinArgs args) { return Variant(args[0]->IsNull()); }
Variant FnIsObject(Frame&, BuiltinArgs args) { return Variant(args[0]->IsObject()); }
Variant FnIsNumeric(Frame&, BuiltinArgs args) {
  const Variant& value = *args[0];
  // A date is refused up front, before the general test sees it. An object is judged by its
  // default value, and Nothing has none to judge.
  if (value.Type() == VarType::Date) return Variant(false);
  if (value.IsObject()) {
    if (!value.GetObject()) return Variant(false);
    // Fetching the default value can raise a script error. It is caught here so that the test
    // answers False instead of stopping the script; exceptions of other kinds still pass through.
    try {
      return Variant(IsNumericValue(DefaultValue(value)));
    } catch (const ScriptError&) {
      return Variant(false);  // an object without a default value is not a number
    }
  }
  return Variant(IsNumericValue(value));
}
// Text counts as a date exactly when ParseDateText can read it. Objects are not resolved to their
// default value here, unlike in FnIsNumeric, so they give False.
Variant FnIsDate(Frame&, BuiltinArgs args) {
  const Variant& value = *args[0];
  if (value.Type() == VarType::Date) return Variant(true);
  if (value.IsString()) return Variant(ParseDateText(value.GetString()).has_value());
  return Variant(false);
}

// Several storage types share one script name: signed 8-bit values report as Integer, and 64-bit
// or wider unsigned ones as Long. An array reports Variant() whatever its element type, while an
// object supplies its own name unless the reference is null.
CString TypeNameOf(const Variant& value) {
  switch (value.Type()) {
    case VarType::Empty: return u"Empty";
    case VarType::Null: return u"Null";
    case VarType::I2: case VarType::I1: return u"Integer";
    case VarType::I4: case VarType::I8: case VarType::UI2: case VarType::UI4: case VarType::UI8: return u"Long";
    case VarType::R4: return u"Single";
    case VarType::R8: return u"Double";
    case VarType::Currency: return u"Currency";
    case VarType::Date: return u"Date";
    case VarType::String: return u"String";
    case VarType::Bool: return u"Boolean";
    case VarType::UI1: return u"Byte";
    case VarType::Decimal: return u"Decimal";
    case VarType::Error: return u"Error";
    case VarType::Array: return u"Variant()";
    case VarType::Object: return value.GetObject() ? value.GetObject()->TypeName() : CString(u"Nothing");
    default: return u"Unknown";
  }
}

Variant FnTypeName(Frame&, BuiltinArgs args) { return Variant(TypeNameOf(*args[0])); }
Variant FnVarType(Frame&, BuiltinArgs args) {
  const Variant& value = *args[0];
  // For arrays the flag 0x2000 (8192, the same value as vbarray) is combined with the element
  // type. An element type numbered 12 gives 8192 + 12 = 8204.
  if (value.IsArray()) return Variant(static_cast<std::int16_t>(0x2000 | static_cast<int>(value.GetArray()->ElementType())));
  return Variant(static_cast<std::int16_t>(value.Type()));
}

// ---- math ----
// Int (down) and Fix (toward zero) keep the subtype of numbers; texts become Double.
Variant RoundKeepingType(const Variant& value_in, bool down) {
  // The two modes differ only below zero: -2.5 becomes -3 with floor and -2 with trunc.
  const auto round = [down](double number) { return down ? std::floor(number) : std::trunc(number); };
  Variant value = LetValue(value_in);
  if (value.IsNull()) return value;
  switch (value.Type()) {
    case VarType::I1: case VarType::I2: case VarType::I4: case VarType::I8: case VarType::UI1: case VarType::UI2:
    case VarType::UI4: case VarType::UI8: case VarType::Bool: case VarType::Empty:
      // Whole numbers have nothing to round and come back as they are. Empty and Boolean do change
      // type: Empty becomes Integer 0 and True becomes Integer -1.
      return value.IsEmpty() ? Variant(std::int16_t{0}) : value.Type() == VarType::Bool ? Variant(static_cast<std::int16_t>(value.GetBool() ? -1 : 0)) : value;
    case VarType::R4: return Variant(static_cast<float>(round(value.Real())));
    // These types are rounded in decimal arithmetic, since a detour through double could lose
    // digits of a large amount.
    case VarType::Currency: case VarType::Decimal: return ExactResult(value, ToDecimal(value).Whole(down));
    case VarType::Date: return Variant::Date(round(value.Real()));
    default: return Variant(round(ToDouble(value)));
  }
}
Variant FnInt(Frame&, BuiltinArgs args) { return RoundKeepingType(*args[0], true); }
Variant FnFix(Frame&, BuiltinArgs args) { return RoundKeepingType(*args[0], false); }
Variant FnAbs(Frame&, BuiltinArgs args) {
  Variant value = LetValue(*args[0]);
  if (value.IsNull()) return value;
  if (value.IsEmpty()) return Variant(std::int16_t{0});
  Variant zero(std::int16_t{0});
  std::optional<int> sign = Compare(value, zero, false);
  if (value.IsString()) return Variant(std::fabs(ToDouble(value)));
  // Only a value that compares below zero is negated. If Compare gives no answer, the value is
  // returned unchanged.
  return sign && *sign < 0 ? Negate(value) : value;
}
Variant FnSgn(Frame&, BuiltinArgs args) {
  if (args[0]->IsNull()) return Variant::Null();
  double value = ToDouble(*args[0]);
  return Variant(static_cast<std::int16_t>(value > 0 ? 1 : value < 0 ? -1 : 0));
}
// Turns the special results of floating-point math into script errors, so that they do not leak
// into script values. Exp(1000) overflows to infinity and so raises overflow.
double CheckedMath(double value) {
  if (std::isnan(value)) Throw(errors::kInvalidCall);
  if (std::isinf(value)) Throw(errors::kOverflow);
  return value;
}
Variant FnSqr(Frame&, BuiltinArgs args) {
  if (args[0]->IsNull()) return Variant::Null();
  double value = ToDouble(*args[0]);
  // Checked beforehand because the square root of a negative number would be NaN. Zero is
  // accepted.
  if (value < 0) Throw(errors::kInvalidCall);
  return Variant(std::sqrt(value));
}
Variant FnExp(Frame&, BuiltinArgs args) { return args[0]->IsNull() ? Variant::Null() : Variant(CheckedMath(std::exp(ToDouble(*args[0])))); }
Variant FnLog(Frame&, BuiltinArgs args) {
  if (args[0]->IsNull()) return Variant::Null();
  double value = ToDouble(*args[0]);
  // Zero is refused along with the negatives, as its logarithm would be minus infinity.
  if (value <= 0) Throw(errors::kInvalidCall);
  return Variant(std::log(value));
}
// The trigonometric functions work in radians and hand Null back as Null instead of converting it.
Variant FnSin(Frame&, BuiltinArgs args) { return args[0]->IsNull() ? Variant::Null() : Variant(std::sin(ToDouble(*args[0]))); }
Variant FnCos(Frame&, BuiltinArgs args) { return args[0]->IsNull() ? Variant::Null() : Variant(std::cos(ToDouble(*args[0]))); }
Variant FnTan(Frame&, BuiltinArgs args) { return args[0]->IsNull() ? Variant::Null() : Variant(std::tan(ToDouble(*args[0]))); }
Variant FnAtn(Frame&, BuiltinArgs args) { return args[0]->IsNull() ? Variant::Null() : Variant(std::atan(ToDouble(*args[0]))); }

Variant FnRound(Frame&, BuiltinArgs args) {
  Variant value = LetValue(*args[0]);
  if (value.IsNull()) return value;
  std::int32_t digits = LongArg(args, 1, 0);
  // This check precedes the shortcut for whole numbers, so a negative count fails for them too.
  // Only a Null value returns earlier, without the count being read.
  if (digits < 0) Throw(errors::kInvalidCall);
  if (value.Type() == VarType::I2 || value.Type() == VarType::I4 || value.Type() == VarType::UI1) return value;
  if (value.Type() == VarType::Currency || value.Type() == VarType::Decimal) return ExactResult(value, ToDecimal(value).Rounded(digits));
  double number = ToDouble(value);
  double scale = std::pow(10.0, digits);
  double scaled = number * scale;
  // Past 2^52 a double has no fraction left to round: so many places change nothing (and a
  // scale beyond the double range would turn the number into NaN).
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 0x1p52) return value;
  // Undo binary noise (2.675 * 100 = 267.49999...) before rounding half to even.
  double nearest = std::round(scaled * 1e6) / 1e6;
  // The cleaned value is used only if it lies within about a billionth of the original; a larger
  // gap means real digits. Round(1.015, 2) scales to 101.49999999999999, is cleaned to 101.5,
  // rounds to the even 102 and yields 1.02. A scaled 0.4999999 would be cleaned to 0.5, but that
  // gap of 1e-7 is too wide, so it is kept and rounds to 0.
  double result = RoundHalfEven(std::fabs(nearest - scaled) < 1e-9 * std::max(1.0, std::fabs(scaled)) ? nearest : scaled) / scale;
  if (value.Type() == VarType::R4) return Variant(static_cast<float>(result));
  return Variant(result);
}

// The random generator follows the classic 24-bit linear congruential sequence.
Variant FnRnd(Frame& frame, BuiltinArgs args) {
  Engine& engine = *frame.engine;
  // This must stay a reference: writing through it is what carries the sequence on to the next
  // call.
  std::uint32_t& seed = engine.RandomSeed();
  const Variant* arg = Arg(args, 0);
  // The sign of the argument selects the behaviour. A positive or omitted one advances the
  // sequence, zero repeats the value of the current seed, and a negative one first reseeds from
  // its own bits, so the same negative number gives the same result each time.
  double number = arg ? ToDouble(*arg) : 1;
  if (number < 0) {
    float as_float = static_cast<float>(number);
    std::uint32_t bits;
    std::memcpy(&bits, &as_float, sizeof bits);
    seed = (bits + (bits >> 24)) & 0xFFFFFF;
  }
  // The unsigned product may wrap at 2^32, which does no harm because only the low 24 bits are
  // kept. From seed 0 the next seed is 12820163, which is returned as about 0.764.
  if (number != 0) seed = (seed * 1140671485u + 12820163u) & 0xFFFFFF;
  // The divisor is 2^24. A 24-bit seed fits a float exactly, so the result is at least 0 and stays
  // below 1.
  return Variant(static_cast<float>(seed) / 16777216.0f);
}
Variant FnRandomize(Frame& frame, BuiltinArgs args) {
  std::uint32_t& seed = frame.engine->RandomSeed();
  const Variant* arg = Arg(args, 0);
  // Without an argument the number is the seconds within the current day, plus a random fraction
  // from 0.000 to 0.999.
  double number = arg ? ToDouble(*arg) : static_cast<double>(std::time(nullptr) % 86400) + std::rand() % 1000 / 1000.0;
  double as_double = number;
  std::uint64_t bits;
  std::memcpy(&bits, &as_double, sizeof bits);
  std::uint32_t high = static_cast<std::uint32_t>(bits >> 32);
  // Folds the upper half of the double's bits into 16 bits, so that sign, exponent and leading
  // digits all have an effect. For the number 1 that half is 0x3FF00000, which folds to 0x3FF0.
  high ^= high >> 16;
  // Only bits 8 to 23 are replaced; the low byte of the old seed survives. The same argument
  // therefore repeats a sequence only if that byte is also the same, which calling Rnd with a
  // fixed negative number just before ensures.
  seed = (seed & 0xFF) | ((high & 0xFFFF) << 8);
  seed &= 0xFFFFFF;
  return Variant();
}

Variant FnHex(Frame&, BuiltinArgs args) {
  if (args[0]->IsNull()) return Variant::Null();
  Variant value = LetValue(*args[0]);
  char text[16];
  // The width follows the subtype, which shows for negative numbers: an Integer -1 prints as FFFF,
  // a Long -1 as FFFFFFFF. The cast to uint16_t drops the sign extension that would otherwise
  // print eight digits.
  if (value.Type() == VarType::I2 || value.Type() == VarType::UI1 || value.Type() == VarType::Bool) {
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(static_cast<std::uint16_t>(ToInteger(value))));
  } else {
    std::snprintf(text, sizeof text, "%X", static_cast<std::uint32_t>(ToLong(value)));
  }
  return Variant(CString(text));
}
Variant FnOct(Frame&, BuiltinArgs args) {
  if (args[0]->IsNull()) return Variant::Null();
  Variant value = LetValue(*args[0]);
  char text[16];
  // Width matters here as in FnHex: an Integer -1 gives 177777 and a Long -1 gives 37777777777,
  // whose eleven digits still fit the buffer.
  if (value.Type() == VarType::I2 || value.Type() == VarType::UI1) {
    std::snprintf(text, sizeof text, "%o", static_cast<unsigned>(static_cast<std::uint16_t>(ToInteger(value))));
  } else {
    std::snprintf(text, sizeof text, "%o", static_cast<std::uint32_t>(ToLong(value)));
  }
  return Variant(CString(text));
}
Variant FnRGB(Frame&, BuiltinArgs args) {
  // Each part is clamped to 0 through 255, so it cannot spill into its neighbour's byte. The first
  // part sits in the lowest byte: RGB(0, 0, 300) becomes 255 * 65536 = 16711680, the value of
  // vbblue.
  auto part = [&](std::size_t idx) { return std::clamp(ToLong(*args[idx]), 0, 255); };
  return Variant(part(0) + part(1) * 256 + part(2) * 65536);
}

// ---- arrays ----
Variant FnArray(Frame&, BuiltinArgs args) {
  std::vector<Variant> items;
  items.reserve(args.size());
  // An omitted argument arrives as a null pointer and becomes an Empty element, which keeps the
  // later items at their positions.
  for (const Variant* item : args) items.push_back(item ? *item : Variant());
  return builtin::MakeArray(std::move(items));
}

// Returns a reference into the argument without copying the array, so it must not outlive that
// argument.
const core::SafeArray& ArrayArg(const Variant& value) {
  if (!value.IsArray()) Throw(errors::kTypeMismatch);
  return *value.GetArray();
}
// Dimensions count from 1, and the first is used when the argument is omitted. For a
// two-dimensional array, 0 and 3 both raise the subscript error.
int DimensionArg(BuiltinArgs args, const core::SafeArray& array) {
  std::int32_t dim = LongArg(args, 1, 1);
  if (dim < 1 || dim > array.Dims()) Throw(errors::kSubscriptOutOfRange);
  return dim;
}
Variant FnLBound(Frame&, BuiltinArgs args) {
  const core::SafeArray& array = ArrayArg(*args[0]);
  return Variant(array.LBound(DimensionArg(args, array)));
}
Variant FnUBound(Frame&, BuiltinArgs args) {
  const core::SafeArray& array = ArrayArg(*args[0]);
  return Variant(array.UBound(DimensionArg(args, array)));
}

// ---- misc ----
Variant FnScriptEngine(Frame&, BuiltinArgs) { return Variant(u"VBScript"); }
Variant FnScriptEngineMajor(Frame&, BuiltinArgs) { return Variant(5); }
Variant FnScriptEngineMinor(Frame&, BuiltinArgs) { return Variant(8); }
Variant FnScriptEngineBuild(Frame&, BuiltinArgs) { return Variant(16384); }
Variant FnGetLocale(Frame&, BuiltinArgs) { return Variant(1033); }
// The argument is accepted but has no effect: the answer is the same constant that FnGetLocale
// reports.
Variant FnSetLocale(Frame&, BuiltinArgs) { return Variant(1033); }
// The host's own: generated scripts write numbers for other programs with it.
Variant FnRoundTripText(Frame&, BuiltinArgs args) { return Variant(RoundTripText(*args[0])); }

// Names must be written in lower case, because the lookup compares them exactly with an already
// folded name. The two numbers in a row are the smallest and largest argument counts. Many
// functions read args[0], and FnRGB reads up to args[2], without checking the size, so the minimum
// must cover every argument read that way.
std::vector<BuiltinFunction> BuildTable() {
  // Stands in for "no limit" on the arguments of Array: 1 << 20 is 1048576.
  constexpr int kMany = 1 << 20;
  std::vector<BuiltinFunction> table = {
      {u"cbool", FnCBool, 1, 1}, {u"cbyte", FnCByte, 1, 1}, {u"ccur", FnCCur, 1, 1},
      {u"cdate", FnCDate, 1, 1}, {u"cdbl", FnCDbl, 1, 1}, {u"cint", FnCInt, 1, 1},
      {u"clng", FnCLng, 1, 1}, {u"csng", FnCSng, 1, 1}, {u"cstr", FnCStr, 1, 1, false, CStrAsIs},
      {u"isarray", FnIsArray, 1, 1}, {u"isempty", FnIsEmpty, 1, 1}, {u"isnull", FnIsNull, 1, 1},
      {u"isobject", FnIsObject, 1, 1, true}, {u"isnumeric", FnIsNumeric, 1, 1}, {u"isdate", FnIsDate, 1, 1},
      {u"typename", FnTypeName, 1, 1, true}, {u"vartype", FnVarType, 1, 1},
      {u"int", FnInt, 1, 1}, {u"fix", FnFix, 1, 1}, {u"abs", FnAbs, 1, 1}, {u"sgn", FnSgn, 1, 1},
      {u"sqr", FnSqr, 1, 1}, {u"exp", FnExp, 1, 1}, {u"log", FnLog, 1, 1}, {u"sin", FnSin, 1, 1},
      {u"cos", FnCos, 1, 1}, {u"tan", FnTan, 1, 1}, {u"atn", FnAtn, 1, 1}, {u"round", FnRound, 1, 2},
      {u"rnd", FnRnd, 0, 1}, {u"randomize", FnRandomize, 0, 1}, {u"hex", FnHex, 1, 1}, {u"oct", FnOct, 1, 1},
      {u"rgb", FnRGB, 3, 3}, {u"array", FnArray, 0, kMany, true}, {u"lbound", FnLBound, 1, 2},
      {u"ubound", FnUBound, 1, 2}, {u"scriptengine", FnScriptEngine, 0, 0},
      {u"scriptenginemajorversion", FnScriptEngineMajor, 0, 0},
      {u"scriptengineminorversion", FnScriptEngineMinor, 0, 0},
      {u"scriptenginebuildversion", FnScriptEngineBuild, 0, 0}, {u"getlocale", FnGetLocale, 0, 0},
      {u"setlocale", FnSetLocale, 0, 1}, {u"roundtriptext", FnRoundTripText, 1, 1},
  };
  // The other function groups append their rows here, before the table is returned, so that
  // FindBuiltinFunction indexes them along with the rest.
  builtin::AddTextFunctions(table);
  builtin::AddDateFunctions(table);
  builtin::AddHostFunctions(table);
  return table;
}

std::unordered_map<std::u16string, Variant> BuildConstants() {
  // The choice between i2 and i4 is visible to scripts, since TypeName reports Integer for one and
  // Long for the other. Values outside -32768 to 32767, such as most of the colours, need i4,
  // because the cast in i2 would cut them off.
  auto i2 = [](int value) { return Variant(static_cast<std::int16_t>(value)); };
  auto i4 = [](std::int32_t value) { return Variant(value); };
  // The null character is built with an explicit length of 1, since a plain literal would be taken
  // to end at its first zero.
  std::unordered_map<std::u16string, Variant> constants = {
      {u"vbcrlf", Variant(u"\r\n")}, {u"vbcr", Variant(u"\r")}, {u"vblf", Variant(u"\n")},
      {u"vbnewline", Variant(u"\r\n")}, {u"vbtab", Variant(u"\t")}, {u"vbnullchar", Variant(CString(u'\0', 1))},
      {u"vbnullstring", Variant(u"")}, {u"vbformfeed", Variant(u"\f")}, {u"vbverticaltab", Variant(u"\v")},
      {u"vbtrue", i2(-1)}, {u"vbfalse", i2(0)}, {u"vbusedefault", i2(-2)},
      {u"vbbinarycompare", i2(0)}, {u"vbtextcompare", i2(1)}, {u"vbdatabasecompare", i2(2)},
      {u"vbusesystemdayofweek", i2(0)}, {u"vbsunday", i2(1)}, {u"vbmonday", i2(2)}, {u"vbtuesday", i2(3)},
      {u"vbwednesday", i2(4)}, {u"vbthursday", i2(5)}, {u"vbfriday", i2(6)}, {u"vbsaturday", i2(7)},
      {u"vbusesystem", i2(0)}, {u"vbfirstjan1", i2(1)}, {u"vbfirstfourdays", i2(2)}, {u"vbfirstfullweek", i2(3)},
      {u"vbgeneraldate", i2(0)}, {u"vblongdate", i2(1)}, {u"vbshortdate", i2(2)}, {u"vblongtime", i2(3)},
      {u"vbshorttime", i2(4)},
      {u"vbempty", i2(0)}, {u"vbnull", i2(1)}, {u"vbinteger", i2(2)}, {u"vblong", i2(3)}, {u"vbsingle", i2(4)},
      {u"vbdouble", i2(5)}, {u"vbcurrency", i2(6)}, {u"vbdate", i2(7)}, {u"vbstring", i2(8)},
      {u"vbobject", i2(9)}, {u"vberror", i2(10)}, {u"vbboolean", i2(11)}, {u"vbvariant", i2(12)},
      {u"vbdataobject", i2(13)}, {u"vbdecimal", i2(14)}, {u"vbbyte", i2(17)}, {u"vbarray", i2(8192)},
      {u"vbobjecterror", i4(static_cast<std::int32_t>(0x80040000u))},
      {u"vbokonly", i2(0)}, {u"vbokcancel", i2(1)}, {u"vbabortretryignore", i2(2)}, {u"vbyesnocancel", i2(3)},
      {u"vbyesno", i2(4)}, {u"vbretrycancel", i2(5)}, {u"vbcritical", i2(16)}, {u"vbquestion", i2(32)},
      {u"vbexclamation", i2(48)}, {u"vbinformation", i2(64)}, {u"vbdefaultbutton1", i2(0)},
      {u"vbdefaultbutton2", i2(256)}, {u"vbdefaultbutton3", i2(512)}, {u"vbdefaultbutton4", i2(768)},
      {u"vbapplicationmodal", i2(0)}, {u"vbsystemmodal", i2(4096)}, {u"vbok", i2(1)}, {u"vbcancel", i2(2)},
      {u"vbabort", i2(3)}, {u"vbretry", i2(4)}, {u"vbignore", i2(5)}, {u"vbyes", i2(6)}, {u"vbno", i2(7)},
      {u"vbblack", i4(0)}, {u"vbred", i4(0xFF)}, {u"vbgreen", i4(0xFF00)}, {u"vbyellow", i4(0xFFFF)},
      {u"vbblue", i4(0xFF0000)}, {u"vbmagenta", i4(0xFF00FF)}, {u"vbcyan", i4(0xFFFF00)}, {u"vbwhite", i4(0xFFFFFF)},
  };
  return constants;
}

}  // namespace

const BuiltinFunction* FindBuiltinFunction(const std::u16string& folded_name) {
  // The table must be complete before the index is built, because the index stores addresses of
  // its elements. Being const, the vector never reallocates, so those addresses and the returned
  // pointers stay valid while the program runs. Both statics are initialised once, even if several
  // threads make the first call together.
  static const std::vector<BuiltinFunction> table = BuildTable();
  static const std::unordered_map<std::u16string, const BuiltinFunction*> index = [] {
    std::unordered_map<std::u16string, const BuiltinFunction*> map;
    // If two rows carry the same name, the later one wins, so a row added by the helpers in
    // BuildTable would replace one listed there.
    for (const BuiltinFunction& function : table) map[function.name] = &function;
    return map;
  }();
  auto found = index.find(folded_name);
  return found == index.end() ? nullptr : found->second;
}

// The name must already be folded to lower case, like the keys. The returned pointer leads into
// the shared table, so every caller sees the same Variant and must copy it to get one of its own.
const Variant* FindBuiltinConstant(const std::u16string& folded_name) {
  static const std::unordered_map<std::u16string, Variant> constants = BuildConstants();
  auto found = constants.find(folded_name);
  return found == constants.end() ? nullptr : &found->second;
}

}  // namespace pelmaris::script
