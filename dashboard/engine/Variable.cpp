#include "dashboard/engine/Variable.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dashboard/engine/SharedHelpers.h"
#include "platform/core/date_serial.h"
#include "platform/core/folders.h"
#include "platform/core/ole_date_time.h"
#include "platform/core/private_file.h"
#include "platform/core/process.h"
#include "platform/core/script_host_message.h"
#include "platform/core/program_folder.h"
#include "platform/core/text_codec.h"
#include "platform/core/text_escape.h"
#include "platform/core/ui_services.h"

namespace {

using pelmaris::core::DaysInMonth;

constexpr int kMaxFormattedLength = 255;  // what the formatting buffer holds

COleDateTime InvalidDate() {
  COleDateTime date;
  date.SetStatus(COleDateTime::invalid);
  return date;
}

// The date at midnight, the day lowered until it exists in that month; invalid outside the
// years 100 to 9999. The year is 64-bit: an offset near the int range must not overflow.
COleDateTime DateWithDayAtMost(std::int64_t year, int month, int day) {
  if (year < 100 || year > 9999) return InvalidDate();
  const int valid_year = static_cast<int>(year);
  return COleDateTime(valid_year, month, std::min(day, DaysInMonth(valid_year, month)), 0, 0, 0);
}

COleDateTime StartDate(const CString& reference, const COleDateTime& now) {
  if (reference == u"Today") return now;
  if (reference == u"Last Monday") {
    COleDateTime date = now;
    while (date.GetStatus() == COleDateTime::valid && date.GetDayOfWeek() != 2) date -= COleDateTimeSpan(1, 0, 0, 0);
    return date;
  }
  if (reference == u"First day of month") return COleDateTime(now.GetYear(), now.GetMonth(), 1, 0, 0, 0);
  if (reference == u"Last day of month") {
    return COleDateTime(now.GetYear(), now.GetMonth(), DaysInMonth(now.GetYear(), now.GetMonth()), now.GetHour(),
                        now.GetMinute(), now.GetSecond());
  }
  if (reference == u"First day of year") return COleDateTime(now.GetYear(), 1, 1, 0, 0, 0);
  if (reference == u"Last day of year") return COleDateTime(now.GetYear(), 12, 31, 0, 0, 0);
  return COleDateTime();
}

COleDateTime ApplyOffset(const COleDateTime& start, const CString& reference, const CString& unit, int offset) {
  if (start.GetStatus() != COleDateTime::valid) return start;
  if (unit == u"Days") return start + COleDateTimeSpan(offset, 0, 0, 0);
  if (unit == u"Months") {
    const bool month_end = reference == u"Last day of month" || reference == u"Last day of year";
    const int day = month_end ? 31 : start.GetDay();
    const std::int64_t months = std::int64_t{start.GetYear()} * 12 + (start.GetMonth() - 1) + offset;
    return DateWithDayAtMost(months / 12, static_cast<int>(months % 12) + 1, day);
  }
  if (unit == u"Years") return DateWithDayAtMost(std::int64_t{start.GetYear()} + offset, start.GetMonth(), start.GetDay());
  return start;
}

CString ScriptText(const CVariable& variable) {
  CString script = variable.m_nKind == kVariableScript
                       ? variable.m_strCode
                       : u"Set Wshshell = createobject(\"wscript.Shell\")\r\nWscript.Echo wshshell.RegRead(" +
                             pelmaris::core::QuotedLiteral(variable.m_strRegistryPath) + u")";
  return script + u"\r\nWScript.Echo value";
}

// The host's //U output: UTF-16LE, with or without a byte-order mark.
CString ReadAndRemoveUtf16File(const CString& path) {
  std::ifstream in(path.ToUtf8(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::filesystem::remove(path.ToUtf8());
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    bytes.erase(0, 2);
  }
  return CString(pelmaris::core::Utf16LeBytesToUtf16(bytes));
}

// The host names the script by its temporary file, which the user never saw: the message
// names the variable instead.
CString ScriptErrorText(const CVariable& variable, CString error_output, const CString& script) {
  const CString name = u"Variable \"" + variable.m_strName + u"\"";
  const auto message = pelmaris::core::ParseScriptHostMessage(error_output, script);
  if (message && message->has_position) {
    CString where;
    where.Format(u", line %d, column %d: ", message->line, message->column);
    return name + where + message->text;
  }
  error_output.Trim();
  if (error_output.Replace(script.GetString(), name.GetString()) == 0) error_output = name + u": " + error_output;
  return error_output;
}

// Sets the value from what the script printed, and the error from what the host reported.
void RunVariableScript(CVariable& variable) {
  const CString folder = pelmaris::core::GetLocalAppDataFolder() + u"/Pelmaris/Temp";
  pelmaris::core::CreateDirectoryRecursive(folder);
  const CString base = folder + u"/" + CreateGuidString();
  const CString script = base + u".vbs";
  const CString output = base + u".txt";
  const CString errors = base + u".err";
  const CString not_run = u"Variable \"" + variable.m_strName + u"\": the script could not be run";
  if (!pelmaris::core::WritePrivateFile(script, ScriptText(variable).ToUtf8())) {
    variable.m_strError = not_run;
    return;
  }
  // The output files are made private before the host writes into them.
  pelmaris::core::WritePrivateFile(output, {});
  pelmaris::core::WritePrivateFile(errors, {});
  pelmaris::core::ProcessOptions options;
  options.argv = {pelmaris::core::GetScriptHostPath(), u"//U", u"//nologo", script};
  options.stdout_file = output;
  options.stderr_file = errors;
  pelmaris::core::Process host;
  const bool started = host.Start(options);
  if (started) host.Wait();
  std::filesystem::remove(script.ToUtf8());
  if (!started) {
    std::filesystem::remove(output.ToUtf8());
    std::filesystem::remove(errors.ToUtf8());
    variable.m_strError = not_run;
    return;
  }
  const CString error_text = ReadAndRemoveUtf16File(errors);
  if (!error_text.IsEmpty()) {
    variable.m_strError = ScriptErrorText(variable, error_text, script);
    AfxMessageBox(variable.m_strError, MB_OK);
  }
  variable.m_strValue = ReadAndRemoveUtf16File(output);
}

}  // namespace

CString EvaluateDateVariable(const CString& reference_date, const CString& offset_unit, int offset,
                             const CString& date_format) {
  const COleDateTime now = COleDateTime::GetCurrentTime();
  const COleDateTime date = ApplyOffset(StartDate(reference_date, now), reference_date, offset_unit, offset);
  const CString text = date.Format(date_format);
  return text.GetLength() > kMaxFormattedLength ? CString() : text;
}

void CVariable::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_strName << static_cast<std::int32_t>(m_nKind) << m_strReferenceDate << m_strCode << m_strOffsetUnit
       << static_cast<std::int32_t>(m_nOffset) << m_strDateFormat << m_strRegistryPath;
    return;
  }
  std::int32_t kind = 0;
  std::int32_t offset = 0;
  ar >> m_strName >> kind >> m_strReferenceDate >> m_strCode >> m_strOffsetUnit >> offset >> m_strDateFormat >>
      m_strRegistryPath;
  m_nKind = kind;
  m_nOffset = offset;
}

void CVariable::Evaluate() {
  if (m_nKind < kVariableScript || m_nKind > kVariableRegistry) return;
  m_strValue.Empty();
  m_strError.Empty();
  if (m_nKind == kVariableDate) {
    m_strValue = EvaluateDateVariable(m_strReferenceDate, m_strOffsetUnit, m_nOffset, m_strDateFormat);
    return;
  }
  RunVariableScript(*this);
}
