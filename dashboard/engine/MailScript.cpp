// The CDO script that mails a dashboard ("sendemail") or posts its reports by mail ("blogger").
#include <filesystem>
#include <fstream>
#include <string>

#include "dashboard/engine/HtmlTemplate.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/RunTask.h"
#include "platform/core/percent_encoding.h"
#include "platform/core/text_escape.h"
#include "platform/core/text_codec.h"
#include "platform/mail/mail_address.h"

using pelmaris::core::QuotedLiteral;

namespace {

constexpr const char16_t* kConfigNamespace = u"http://schemas.microsoft.com/cdo/configuration/";

CString Trimmed(CString text) {
  text.Trim();
  return text;
}

// value goes into the script as it stands: text must come through QuotedLiteral first, numbers go
// in bare.
CString ConfigLine(const char16_t* leaf, const CString& value, const char16_t* equals = u" = ") {
  return u"objMailConfig.Fields.Item(" + QuotedLiteral(CString(kConfigNamespace) + leaf) + u")" + equals + value;
}

// The sender as one mailbox: the name in double quotes (a comma or an angle bracket in it
// would otherwise split or end it), then the address alone in angle brackets.
CString SenderMailbox(const TaskMap& task) {
  CString name = Trimmed(TaskValue(task, u"from"));
  const CString address = u"<" + Trimmed(TaskValue(task, u"replyTo")) + u">";
  if (name.IsEmpty()) return address;
  // Backslashes first: the other way round, the backslash put before a quote would itself be
  // doubled, and the quote would end the name early.
  name.Replace(u"\\", u"\\\\");
  name.Replace(u"\"", u"\\\"");
  return u"\"" + name + u"\" " + address;
}

// Whatever else the task holds becomes 0, so the unquoted place in the script gets only a digit.
CString FlagValue(const CString& value) { return value == u"1" ? CString(u"1") : CString(u"0"); }

// A port set in the task wins; else it is 465, the usual port for SMTP over TLS from the start, or
// 25, the plain SMTP port.
CString MailPort(const TaskMap& task) {
  const CString port = TaskPort(task);
  if (!port.IsEmpty()) return port;
  return TaskValue(task, u"ssl") == u"1" ? u"465" : u"25";
}

// Starts a new message and sets it up, so whatever belongs to one mail must be added after this
// call. BuildSendEmail calls it once, BuildBlogger once per report.
void AddConfiguration(const TaskMap& task, CStringArray& lines) {
  const CString port = MailPort(task);
  lines.Add(u"Set objCDO =CreateObject(\"CDO.Message\")");
  lines.Add(u"Set objMailConfig =objCDO.Configuration");
  // 2 is CDO's cdoSendUsingPort: the mail goes over the network to the server named next, not to a
  // local pickup folder.
  lines.Add(ConfigLine(u"sendusing", u"2"));
  lines.Add(ConfigLine(u"smtpserver", QuotedLiteral(TaskValue(task, u"server"))));
  lines.Add(ConfigLine(u"smtpserverport", port));
  if (TaskValue(task, u"noAuthentication") == u"1") {
    lines.Add(ConfigLine(u"smtpauthenticate", u"0"));
  } else {
    lines.Add(ConfigLine(u"smtpauthenticate", u"1"));
    lines.Add(ConfigLine(u"sendusername", QuotedLiteral(TaskValue(task, u"username"))));
    lines.Add(ConfigLine(u"sendpassword", QuotedLiteral(TaskValue(task, u"password")), u" =   "));
  }
  lines.Add(ConfigLine(u"smtpusessl", FlagValue(TaskValue(task, u"ssl"))));
  // CDO takes over the field values only with Update, so further configuration lines belong above
  // it.
  lines.Add(u"objMailConfig.Fields.Update");
  lines.Add(u"set objCDO.Configuration=objMailConfig");
  lines.Add(u"objCDO.MimeFormatted = True");
  lines.Add(u"objCDO.From = " + QuotedLiteral(SenderMailbox(task)));
  lines.Add(u"objCDO.ReplyTo = " + QuotedLiteral(TaskValue(task, u"replyTo")));
}

// Works on the script's variable contents, which must be filled by then. SMTP allows 998
// characters in a line, and a table written as one line can exceed that. VBScript's Replace minds
// case by default, so only lower-case tags get breaks, and an opening tag only when a blank
// follows its name.
void AddLineBreaks(CStringArray& lines) {
  lines.Add(u"contents = Replace(contents,\"<table \",vbCrLf & \"<table \")");
  lines.Add(u"contents = Replace(contents,\"<tr \",vbcrlf & \"<tr \")");
  lines.Add(u"contents = Replace(contents,\"<td \",vbcrlf & \"<td \")");
  lines.Add(u"contents = Replace(contents,\"</tr>\",\"</tr>\" & vbCrLf)");
  lines.Add(u"contents = Replace(contents,\"</td>\",\"</td>\" & vbCrLf)");
}

// Adds one file to the message under the name by which the page refers to it. k keeps the script
// variables apart, and the script must have defined CdoReferenceTypeName before.
void AddRelatedPart(int k, const CString& path, const CString& name, CStringArray& lines) {
  CString id;
  id.Format(u"objBP_%d", k);
  CString url = path;
  // A file URL takes forward slashes: "C:\t\a.png" becomes "C:/t/a.png".
  url.Replace(u"\\", u"/");
  lines.Add(u"Set " + id + u" = objCDO.AddRelatedBodyPart(" + QuotedLiteral(u"file://" + url) + u"," + QuotedLiteral(name) + u", CdoReferenceTypeName)");
  lines.Add(id + u".Fields.Item(\"urn:schemas:mailheader:CONTENT-ID\") = " + QuotedLiteral(u"<" + name + u">"));
  lines.Add(id + u".Fields.Update");
}

// The recipients, with a bracketed file path read line by line; false with error set when
// there is no recipient to send to.
bool ExpandRecipients(const TaskMap& task, CString& recipients, CString& error) {
  recipients = Trimmed(TaskValue(task, u"to"));
  if (recipients.GetLength() >= 2 && recipients[0] == u'[' && recipients[recipients.GetLength() - 1] == u']') {
    const CString path = recipients.Mid(1, recipients.GetLength() - 2);
    std::ifstream in(path.ToUtf8(), std::ios::binary);
    if (!in) {
      error = u"Could not find the recipients file: " + path;
      return false;
    }
    CString joined;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
      // The file is opened as binary, so a Windows line end leaves its "\r" behind.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!first) joined += u"; ";
      joined += CString(pelmaris::core::IsValidUtf8(line) ? pelmaris::core::Utf8ToUtf16(line) : pelmaris::core::Windows1252ToUtf16(line));
      first = false;
    }
    recipients = joined;
  }
  if (pelmaris::mail::SplitRecipientList(recipients.ToUtf8()).empty()) {
    error = u"No recipients.";
    return false;
  }
  return true;
}

// The line that sends the mail, noted with what sets this mail apart.
void AddSend(const CString& label, CStringArray& lines, std::vector<MailSend>& sends) {
  lines.Add(u"objCDO.Send");
  // The count after the Add is the 1-based number of the Send line: with 40 lines before it, 41.
  // MailFailureText relies on that, so each entry must stay one script line and nothing may be
  // inserted above it later.
  sends.push_back({static_cast<int>(lines.GetSize()), label});
}

bool AddSendLines(const TaskMap& task, CStringArray& lines, std::vector<MailSend>& sends, CString& error) {
  CString recipients;
  if (!ExpandRecipients(task, recipients, error)) return false;
  const CString method = TaskValue(task, u"sendMethod");
  // One mail with all recipients in Bcc, so they do not see each other.
  if (method == u"1") {
    lines.Add(u"objCDO.Bcc = " + QuotedLiteral(recipients));
    AddSend(recipients, lines, sends);
    return true;
  }
  if (method != u"2") {
    lines.Add(u"objCDO.To = " + QuotedLiteral(recipients));
    AddSend(recipients, lines, sends);
    return true;
  }
  // One mail per recipient: the list parts as an address list does, so that a quoted name
  // with a comma stays one recipient.
  for (const std::string& item : pelmaris::mail::SplitRecipientList(recipients.ToUtf8())) {
    const CString recipient(item);
    // The same message object is sent again; the new To replaces the previous recipient.
    lines.Add(u"objCDO.To = " + QuotedLiteral(recipient));
    AddSend(recipient, lines, sends);
  }
  return true;
}

// The page is not built in: the script loads result.htm from the temporary folder when it runs, so
// the file must be there by then. Sending comes last, because Send takes the message as it is at
// that moment.
bool BuildSendEmail(VariableMap& variables, CDashboardDoc* document, const TaskMap& task, CStringArray& lines,
                    std::vector<MailSend>& sends, CString& error) {
  const CString subject = WithVariables(TaskValue(task, u"subject"), variables);
  lines.Add(u"Const CdoReferenceTypeName = 1");
  lines.Add(u"Dim contents");
  lines.Add(u"Set stream = CreateObject(\"ADODB.Stream\")");
  lines.Add(u"stream.Open");
  lines.Add(u"stream.Type = 2");
  lines.Add(u"stream.Charset = \"UTF-8\"");
  lines.Add(u"stream.LoadFromFile " + QuotedLiteral(document->m_strTempFolder + u"/result.htm"));
  lines.Add(u"contents = stream.ReadText(-1)");
  lines.Add(u"stream.Close");
  AddLineBreaks(lines);
  AddConfiguration(task, lines);
  lines.Add(u"objCDO.Subject = " + QuotedLiteral(subject));
  lines.Add(u"objCDO.HTMLBody = contents");
  // Counts parts, not loop steps, and runs on through the second loop, so no two parts share a
  // script variable.
  int k = 0;
  for (int i = 0; i < document->m_arrFileDependencies.GetSize(); ++i) {
    const CFileDependency& file = *document->m_arrFileDependencies[i];
    if (!IsPublishedFile(file)) continue;
    if (!CheckDependencyName(file, error)) return false;
    AddRelatedPart(k++, document->GetEmbeddedFilesFolder() + u"/" + file.m_strName, file.m_strName, lines);
  }
  for (int i = 0; i < document->m_arrReports.GetSize(); ++i) {
    const CMyReport& report = *document->m_arrReports[i];
    if (!IsChartReport(report)) continue;
    if (!CheckPictureName(report, error)) return false;
    // The page's src holds the encoded name; the part must be found by that same text.
    AddRelatedPart(k++, PicturePath(report), pelmaris::core::PercentEncode(report.m_strImageFileName), lines);
  }
  if (!AddSendLines(task, lines, sends, error)) return false;
  // Reached only when no line above failed, so exit code 1 here tells that the script ran to its
  // end.
  lines.Add(u"WScript.Quit 1");
  return true;
}

bool BuildBlogger(VariableMap& variables, CDashboardDoc* document, const TaskMap& task, CStringArray& lines,
                  std::vector<MailSend>& sends, CString& error) {
  CString recipients;
  if (!ExpandRecipients(task, recipients, error)) return false;
  lines.Add(u"Const CdoReferenceTypeName = 1");
  for (int i = 0; i < document->m_arrReports.GetSize(); ++i) {
    const CMyReport& report = *document->m_arrReports[i];
    CString title = report.GetValueByName(u"Portlet:title");
    if (title.IsEmpty()) title = report.GetValue(IDS_NAME);
    // The title becomes the plain-text subject and gets the values as they are; the description
    // goes into the HTML body and gets them escaped.
    title = WithVariables(title, variables);
    CString description = report.GetValueByName(u"Portlet:description");
    ReplaceVariableTagsInPage(description, variables);
    AddConfiguration(task, lines);
    lines.Add(u"objCDO.To = " + QuotedLiteral(TaskValue(task, u"to")));
    lines.Add(u"objCDO.Subject = " + QuotedLiteral(title));
    // A chart goes along as an attached picture with the description as body; any other report
    // brings its table, with the description below it.
    if (IsChartReport(report)) {
      if (!CheckPictureName(report, error)) return false;
      lines.Add(u"objCDO.AddAttachment " + QuotedLiteral(PicturePath(report)));
      lines.Add(u"contents = " + QuotedLiteral(description));
    } else {
      lines.Add(u"contents = " + QuotedLiteral(report.m_strTableHtml) + u" & \"<BR>\" & " + QuotedLiteral(description));
    }
    AddLineBreaks(lines);
    lines.Add(u"objCDO.HTMLBody = contents");
    AddSend(title, lines, sends);
    lines.Add(u"Set objCDO= Nothing");
    lines.Add(u"Set objMailConfig=Nothing");
    lines.Add(u"'" + CString(u'*', 51));
  }
  lines.Add(u"WScript.Quit 1");
  return true;
}

}  // namespace

// lines is a usable script only when this returns true: a failure further on leaves what was
// written so far. sends may be null, and it is not touched when the server or port is refused.
bool BuildMailScript(VariableMap& variables, CDashboardDoc* document, const TaskMap& task, CStringArray& lines, CString& error,
                     std::vector<MailSend>* sends) {
  lines.RemoveAll();
  std::vector<MailSend> noted;
  // The port goes into the script unquoted, so it must be a number (MailPort is never empty).
  if (!CheckServerAndPort(TaskValue(task, u"server"), MailPort(task), error)) return false;
  const bool built = TaskValue(task, u"typetask") == u"blogger" ? BuildBlogger(variables, document, task, lines, noted, error)
                                                                : BuildSendEmail(variables, document, task, lines, noted, error);
  if (sends) *sends = std::move(noted);
  return built;
}

CString MailFailureText(const TaskMap& task, const std::vector<MailSend>& sends, int failedLine, const CString& reason) {
  using pelmaris::core::LogValue;
  const bool blog = TaskValue(task, u"typetask") == u"blogger";
  if (sends.size() < 2) return u"The mail could not be sent: " + reason;
  const auto listed = [&sends](std::size_t from, std::size_t to) {
    CString text;
    for (std::size_t i = from; i < to; ++i) text += (text.IsEmpty() ? u"\"" : u", \"") + LogValue(sends[i].label) + u"\"";
    return text.IsEmpty() ? CString(u"none") : text;
  };
  // The script stops at its first error: every mail sent on an earlier line went out.
  std::size_t failed = 0;
  while (failed < sends.size() && sends[failed].line < failedLine) ++failed;
  // Without a known line, or with a failure after the last Send, the error cannot be tied to one
  // mail, so all are listed as uncertain.
  if (failedLine <= 0 || failed == sends.size()) {
    return (blog ? u"The reports could not be posted: " : u"The mailing stopped: ") + reason + u"\r\nWhich of these went out is not known: " +
           listed(0, sends.size());
  }
  // The mail at fault is the first whose Send stands at or after the failing line. With Sends at
  // 40, 42 and 44, an error at 41 or 42 blames the second, counts the first as sent and the third
  // as not tried.
  const CString named = u"\"" + LogValue(sends[failed].label) + u"\"";
  return (blog ? u"The report " + named + u" could not be posted: " : u"The mail could not be sent to " + named + u": ") + reason +
         (blog ? u"\r\nAlready posted: " : u"\r\nAlready sent to: ") + listed(0, failed) + u"\r\nNot tried: " +
         listed(failed + 1, sends.size());
}

CString MailSentText(const CDashboardDoc& document, const TaskMap& task) {
  using pelmaris::core::LogValue;
  const bool blog = TaskValue(task, u"typetask") == u"blogger";
  CString recipients;
  CString error;
  // A recipients file is read again here, when the mail has already gone out; if that fails, the
  // task's own text is shown instead.
  if (!ExpandRecipients(task, recipients, error)) recipients = TaskValue(task, u"to");
  CString files = blog ? CString() : CString(u"\"result.htm\"");
  const auto add = [&files](const CString& name) { files += (files.IsEmpty() ? u"\"" : u", \"") + LogValue(name) + u"\""; };
  if (!blog) {
    for (const auto& file : document.m_arrFileDependencies) {
      if (IsPublishedFile(*file)) add(file->m_strName);
    }
  }
  for (const auto& report : document.m_arrReports) {
    if (IsChartReport(*report)) add(report->m_strImageFileName);
  }
  const CString what = blog ? u"The reports were posted by mail" : u"The mail was sent";
  CString text = what + u" through the server " + LogValue(TaskValue(task, u"server") + u":" + MailPort(task)) + u" to: " +
                 LogValue(recipients);
  if (!files.IsEmpty()) text += u"\r\nFiles sent: " + files;
  return text;
}
