/*
 * Edits a recipients text that is either an address list or a file path in square brackets. The
 * constructor takes the text apart into the list or the file field, and OnOK puts it together
 * again from the field of the current mode. A file made for the editor is tracked in
 * m_strScratchFile until it is chosen, replaced or the dialog is destroyed.
 */
#include "dashboard/shell/SendToDlg.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/file.h"
#include "platform/core/folders.h"
#include "platform/core/process.h"
#include "platform/core/ui_services.h"
#include "platform/mail/mail_address.h"

namespace {

CString Join(const CStringArray& parts, const CString& separator) {
  CString out;
  for (int i = 0; i < parts.GetSize(); ++i) out += (i ? separator : CString()) + parts[i];
  return out;
}

// An empty file for the editor to start on (there is no editor without a file to hand to the
// desktop), in the product's own temporary folder, not in a folder shared with other users;
// empty when it cannot be made.
CString NewScratchFile() {
  const CString folder = pelmaris::core::GetProductFolder() + u"/Temp";
  if (!pelmaris::core::IsCreatedFolderResult(pelmaris::core::CreateDirectoryRecursive(folder))) return CString();
  std::string pattern = (folder + u"/recipients-XXXXXX.txt").ToUtf8();
  // The 4 is the length of ".txt", which mkstemps leaves alone while it replaces the XXXXXX in
  // place; pattern then holds the real path.
  const int fd = ::mkstemps(pattern.data(), 4);
  if (fd < 0) return CString();
  ::close(fd);
  return CString(pattern);
}

bool IsEmptyFile(const CString& path) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link is no regular file here and is never taken for
  // an empty one.
  return ::lstat(path.ToUtf8().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

}  // namespace

// The first occurrence of an address keeps its place: "b; a; b" gives b, a.
CStringArray SplitRecipients(const CString& text) {
  CStringArray addresses;
  for (const std::string& item : pelmaris::mail::SplitRecipientList(text.ToUtf8())) {
    const CString address(item);
    bool seen = false;
    for (int j = 0; j < addresses.GetSize() && !seen; ++j) seen = addresses[j] == address;
    if (!seen) addresses.Add(address);
  }
  return addresses;
}

CStringArray GetSendMethodNames() {
  CStringArray names;
  names.Add(u"Send only one email for all recipients");
  names.Add(u"Send only one email for all recipients, but using BCC (email addresses are hidden)");
  names.Add(u"Send one email per recipient (much slower)");
  return names;
}

CSendToDlg::CSendToDlg(const CString& recipients, const Controls& controls) : CDialogLogic(controls.dialog), m_controls(controls) {
  CString text = recipients;
  text.Trim();
  // The length test comes first because an empty text has no first character. "[/tmp/list.txt]" is
  // 15 long, so Mid(1, 13) gives "/tmp/list.txt"; "[]" selects file mode with an empty path.
  if (text.GetLength() >= 2 && text[0] == u'[' && text[text.GetLength() - 1] == u']') {
    m_nMode = kFile;
    m_strFile = text.Mid(1, text.GetLength() - 2);
    return;
  }
  m_strList = Join(SplitRecipients(text), u"\r\n");
}

bool CSendToDlg::OnInitDialog() {
  OnModeChanged();
  return true;
}

void CSendToDlg::OnModeChanged() {
  const bool file = m_nMode == kFile;
  EnableControl(m_controls.file, file);
  EnableControl(m_controls.browse, file);
  EnableControl(m_controls.edit, file);
  EnableControl(m_controls.list, !file);
}

void CSendToDlg::OnEdit() {
  CString file = m_strFile;
  if (file.IsEmpty()) {
    if (AfxMessageBox(u"The path is empty.\r\n\r\nWould you like to open the text editor?", MB_YESNO) != IDYES) return;
    file = NewScratchFile();
    if (file.IsEmpty()) {
      AfxMessageBox(u"Could not create a file for the text editor in:\r\n" + pelmaris::core::GetProductFolder() + u"/Temp",
                    MB_ICONEXCLAMATION);
      return;
    }
    // The dialog names the new file, so the addresses saved in it are the ones the task reads.
    RemoveScratchFile();
    // The earlier scratch file has to go before this assignment, which overwrites the only record
    // of its path.
    m_strFile = m_strScratchFile = file;
  } else if (!pelmaris::core::FileExists(file)) {
    if (AfxMessageBox(u"Could not find this file:\r\n" + file + u"\r\n\r\nWould you like to create it?", MB_YESNO) != IDYES) return;
    // Without O_TRUNC, a file that has appeared since the check keeps its contents; mode 0600
    // gives a new one to its owner alone.
    const int fd = ::open(file.ToUtf8().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      AfxMessageBox(u"Could not create this file:\r\n" + file, MB_ICONEXCLAMATION);
      return;
    }
    ::close(fd);
  }
  pelmaris::core::OpenWithDesktopOrSay(file);
}

CSendToDlg::~CSendToDlg() { RemoveScratchFile(); }

void CSendToDlg::RemoveScratchFile() {
  // A scratch file that has received text stays on disk; only the record of it is dropped.
  if (!m_strScratchFile.IsEmpty() && IsEmptyFile(m_strScratchFile)) ::unlink(m_strScratchFile.ToUtf8().c_str());
  m_strScratchFile.Empty();
}

bool CSendToDlg::OnOK() {
  if (m_nMode == kFile) {
    if (!pelmaris::core::FileExists(m_strFile)) {
      AfxMessageBox(u"Could not find this file:\r\n" + m_strFile);
      return false;
    }
    // The brackets are what the constructor recognises as file mode when the text is edited again.
    m_strRecipients = u"[" + m_strFile + u"]";
    if (m_strFile == m_strScratchFile) m_strScratchFile.Empty();  // chosen: it stays, even empty
    return true;
  }
  // Splitting again accepts commas typed into the list as well as line breaks, and drops repeats:
  // "a", "b", "a" on three lines become "a, b".
  m_strRecipients = Join(SplitRecipients(m_strList), u", ");
  return true;
}

bool CheckEmailRecipients(CString& recipients) {
  recipients.Trim();
  if (!recipients.IsEmpty()) return true;
  AfxMessageBox(u"Please enter a recipient's email address.");
  return false;
}
