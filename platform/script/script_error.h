#pragma once
// Errors of the script language: a compile error stops the whole file before it runs; a
// run-time error carries the language's error number and the position of the statement.
#include <cstdint>
#include <stdexcept>

#include "platform/core/cstring.h"

namespace pelmaris::script {

// Language error numbers used by the engine (same values as Err.Number shows).
namespace errors {
inline constexpr std::int32_t kInvalidCall = 5;
inline constexpr std::int32_t kOverflow = 6;
inline constexpr std::int32_t kOutOfMemory = 7;
inline constexpr std::int32_t kSubscriptOutOfRange = 9;
inline constexpr std::int32_t kArrayFixed = 10;
inline constexpr std::int32_t kDivisionByZero = 11;
inline constexpr std::int32_t kTypeMismatch = 13;
inline constexpr std::int32_t kOutOfStack = 28;
inline constexpr std::int32_t kFileNotFound = 53;
inline constexpr std::int32_t kFileAlreadyOpen = 55;
inline constexpr std::int32_t kDeviceIoError = 57;
inline constexpr std::int32_t kDiskFull = 61;
inline constexpr std::int32_t kFileExists = 58;
inline constexpr std::int32_t kBadFileMode = 54;
inline constexpr std::int32_t kInputPastEnd = 62;
inline constexpr std::int32_t kPermissionDenied = 70;
inline constexpr std::int32_t kPathNotFound = 76;
inline constexpr std::int32_t kObjectRequired = 424;
inline constexpr std::int32_t kCannotCreate = 429;
inline constexpr std::int32_t kNotSupported = 438;
inline constexpr std::int32_t kWrongArgCount = 450;
inline constexpr std::int32_t kNotCollection = 451;
inline constexpr std::int32_t kKeyExists = 457;
inline constexpr std::int32_t kInvalidNull = 94;
inline constexpr std::int32_t kUndefinedVariable = 500;
inline constexpr std::int32_t kIllegalAssignment = 501;
inline constexpr std::int32_t kObjectNotSet = 91;
inline constexpr std::int32_t kClassNotDefined = 506;
inline constexpr std::int32_t kNameRedefined = 1041;
inline constexpr std::int32_t kRegExpSyntax = 5017;
}  // namespace errors

// The language's message for an error number; empty for unknown numbers.
CString ErrorText(std::int32_t number);

class ScriptError : public std::runtime_error {
 public:
  ScriptError(std::int32_t number, CString description = CString(), CString source = CString());
  std::int32_t number;
  CString description;
  CString source;
  int line = 0;  // 0 until the statement that failed adds its position
  int column = 0;
};

// Throws the language's error with its usual text.
[[noreturn]] void Throw(std::int32_t number);

class CompileError : public std::runtime_error {
 public:
  CompileError(int line, int column, CString text);
  int line;
  int column;
  CString text;
};

}  // namespace pelmaris::script
