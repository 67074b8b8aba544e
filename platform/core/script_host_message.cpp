#include "platform/core/script_host_message.h"

namespace pelmaris::core {
namespace {

// The text before the first line end; the host may end lines with LF alone.
CString FirstLine(CString text) {
  const int line_end = text.Find(u"\r\n");
  if (line_end > 0) text = text.Left(line_end);
  const int line_feed = text.Find(u'\n');
  if (line_feed > 0) text = text.Left(line_feed);
  return text;
}

}  // namespace

std::optional<ScriptHostMessage> ParseScriptHostMessage(const CString& error_output, const CString& script_path) {
  CString line = FirstLine(error_output);
  if (line.GetLength() <= script_path.GetLength()) return std::nullopt;
  line.Trim();
  if (line.IsEmpty() || line.Left(script_path.GetLength()).CompareNoCase(script_path) != 0) return std::nullopt;

  ScriptHostMessage message;
  message.whole_line = line;
  const int open = line.Find(u'(', script_path.GetLength());
  const int comma = open >= 0 ? line.Find(u',', open) : -1;
  if (comma < 0) return message;
  const int close = line.Find(u')', comma);
  message.has_position = true;
  message.line = _wtoi(line.Mid(open + 1, comma - open - 1));
  message.column = _wtoi(close >= 0 ? line.Mid(comma + 1, close - comma - 1) : line.Mid(comma + 1));
  message.text = close >= 0 ? line.Mid(close + 2) : CString();
  message.text.Trim();
  return message;
}

}  // namespace pelmaris::core
