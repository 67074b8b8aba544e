#include "platform/script/script_error.h"

#include <unordered_map>

namespace pelmaris::script {

CString ErrorText(std::int32_t number) {
  static const std::unordered_map<std::int32_t, const char16_t*> texts = {
      {5, u"Invalid procedure call or argument"},
      {6, u"Overflow"},
      {7, u"Out of memory"},
      {9, u"Subscript out of range"},
      {10, u"This array is fixed or temporarily locked"},
      {11, u"Division by zero"},
      {13, u"Type mismatch"},
      {14, u"Out of string space"},
      {28, u"Out of stack space"},
      {35, u"Sub or Function not defined"},
      {48, u"Error in loading DLL"},
      {51, u"Internal error"},
      {52, u"Bad file name or number"},
      {53, u"File not found"},
      {54, u"Bad file mode"},
      {55, u"File already open"},
      {57, u"Device I/O error"},
      {58, u"File already exists"},
      {61, u"Disk full"},
      {62, u"Input past end of file"},
      {67, u"Too many files"},
      {68, u"Device unavailable"},
      {70, u"Permission denied"},
      {71, u"Disk not ready"},
      {74, u"Can't rename with different drive"},
      {75, u"Path/File access error"},
      {76, u"Path not found"},
      {91, u"Object variable not set"},
      {92, u"For loop not initialized"},
      {94, u"Invalid use of Null"},
      {322, u"Can't create necessary temporary file"},
      {424, u"Object required"},
      {429, u"ActiveX component can't create object"},
      {430, u"Class doesn't support Automation"},
      {432, u"File name or class name not found during Automation operation"},
      {438, u"Object doesn't support this property or method"},
      {440, u"Automation error"},
      {445, u"Object doesn't support this action"},
      {446, u"Object doesn't support named arguments"},
      {447, u"Object doesn't support current locale setting"},
      {448, u"Named argument not found"},
      {449, u"Argument not optional"},
      {450, u"Wrong number of arguments or invalid property assignment"},
      {451, u"Object not a collection"},
      {453, u"Specified DLL function not found"},
      {455, u"Code resource lock error"},
      {457, u"This key is already associated with an element of this collection"},
      {458, u"Variable uses an Automation type not supported in VBScript"},
      {462, u"The remote server machine does not exist or is unavailable"},
      {481, u"Invalid picture"},
      {500, u"Variable is undefined"},
      {501, u"Illegal assignment"},
      {502, u"Object not safe for scripting"},
      {503, u"Object not safe for initializing"},
      {504, u"Object not safe for creating"},
      {505, u"Invalid or unqualified reference"},
      {506, u"Class not defined"},
      {507, u"An exception occurred"},
      {1041, u"Name redefined"},
      {5016, u"Regular expression object expected"},
      {5017, u"Syntax error in regular expression"},
      {5018, u"Unexpected quantifier"},
      {5019, u"Expected ']' in regular expression"},
      {5020, u"Expected ')' in regular expression"},
      {5021, u"Invalid range in character set"},
  };
  auto found = texts.find(number);
  return found == texts.end() ? CString() : CString(found->second);
}

ScriptError::ScriptError(std::int32_t number_in, CString description_in, CString source_in)
    : std::runtime_error("script error"),
      number(number_in),
      description(description_in.IsEmpty() ? ErrorText(number_in) : description_in),
      source(std::move(source_in)) {}

void Throw(std::int32_t number) { throw ScriptError(number); }

CompileError::CompileError(int line_in, int column_in, CString text_in)
    : std::runtime_error(text_in.ToUtf8()), line(line_in), column(column_in), text(std::move(text_in)) {}

}  // namespace pelmaris::script
