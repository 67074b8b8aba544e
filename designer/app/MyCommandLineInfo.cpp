#include "designer/app/MyCommandLineInfo.h"

#include <string_view>

#include "platform/core/ascii.h"
#include "platform/core/text_codec.h"
#include "platform/core/whole_path.h"

namespace {

// The log switch takes effect only written "log" exactly; one separator character follows.
bool IsLogSwitch(const CString& name) { return name.Left(3) == u"log"; }

// "log" in any case with its separator is a switch (one in capitals is ignored), while
// "/logs/..." stays a path: the separator is neither a letter, a digit nor "/".
bool LooksLikeLogSwitch(const CString& name) {
  if (name.GetLength() < 4 || name.Left(3).CompareNoCase(u"log") != 0) return false;
  const char16_t separator = name[3];
  const bool letter_or_digit = pelmaris::core::IsAsciiLetter(separator) || pelmaris::core::IsAsciiDigit(separator);
  return !letter_or_digit && separator != u'/';
}

bool IsNamedSwitch(const CString& name) {
  for (const char16_t* known : {u"build", u"first", u"deletehistory", u"adjustdirectoryandrebuild"}) {
    if (name.CompareNoCase(known) == 0) return true;
  }
  return LooksLikeLogSwitch(name);
}

}  // namespace

void CMyCommandLineInfo::ParseParam(const CString& param, bool flag, bool last) {
  (void)last;
  if (!flag) {
    if (m_strFileName.IsEmpty()) m_strFileName = param;
    return;
  }
  if (param.CompareNoCase(u"build") == 0) m_bBuild = true;
  // The fifth character on: one separator after "log" is skipped.
  if (IsLogSwitch(param)) m_strLogFile = param.Mid(4);
}

void ParseCommandLine(CMyCommandLineInfo& info, const std::vector<CString>& arguments) {
  for (std::size_t arg_idx = 0; arg_idx < arguments.size(); ++arg_idx) {
    const CString& argument = arguments[arg_idx];
    const bool last = arg_idx + 1 == arguments.size();
    const bool has_prefix = !argument.IsEmpty() && (argument[0] == u'/' || argument[0] == u'-');
    if (has_prefix && IsNamedSwitch(argument.Mid(1))) {
      info.ParseParam(argument.Mid(1), true, last);
    } else {
      info.ParseParam(argument, false, last);
    }
  }
}

void ParseCommandLine(CMyCommandLineInfo& info, int argc, char** argv) {
  std::vector<CString> arguments;
  for (int arg_idx = 1; arg_idx < argc; ++arg_idx) arguments.emplace_back(argv[arg_idx]);
  ParseCommandLine(info, arguments);
  // The text of an argument that is not UTF-8 names another file: its bytes are looked at here,
  // where the parse of that argument alone says what it named.
  for (int arg_idx = 1; arg_idx < argc; ++arg_idx) {
    const std::string_view bytes = argv[arg_idx];
    if (pelmaris::core::IsValidUtf8(bytes)) continue;
    const CString& argument = arguments[static_cast<std::size_t>(arg_idx - 1)];
    CMyCommandLineInfo alone;
    ParseCommandLine(alone, {argument});
    if (!alone.m_strLogFile.IsEmpty() && alone.m_strLogFile == info.m_strLogFile) {
      info.m_strLogFileProblem = pelmaris::core::NonUtf8PathMessage(bytes.substr(5));  // after "/log" and its separator
    } else if (argument == info.m_strFileName) {
      info.m_strFileNameProblem = pelmaris::core::NonUtf8PathMessage(bytes);
    }
  }
}
