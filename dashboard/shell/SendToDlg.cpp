#include "dashboard/shell/SendToDlg.h"

#include <filesystem>

#include "platform/core/split_array.h"
#include "platform/core/ui_services.h"

namespace {

CString Join(const CStringArray& parts, const CString& separator) {
  CString out;
  for (int i = 0; i < parts.GetSize(); ++i) out += (i ? separator : CString()) + parts[i];
  return out;
}

}  // namespace

CStringArray SplitRecipients(CString text) {
  text.Replace(u"\r\n", u",");
  text.Replace(u"\n", u",");
  text.Replace(u";", u",");
  const CSplitArray pieces(text, u",");
  CStringArray addresses;
  for (int i = 0; i < pieces.GetSize(); ++i) {
    CString address = pieces[i];
    address.Trim();
    bool seen = address.IsEmpty();
    for (int j = 0; j < addresses.GetSize() && !seen; ++j) seen = addresses[j] == address;
    if (!seen) addresses.Add(address);
  }
  return addresses;
}

CSendToDlg::CSendToDlg(const CString& recipients) {
  CString text = recipients;
  text.Trim();
  if (text.GetLength() >= 2 && text[0] == u'[' && text[text.GetLength() - 1] == u']') {
    m_nMode = kFile;
    m_strFile = text.Mid(1, text.GetLength() - 2);
    return;
  }
  m_strList = Join(SplitRecipients(text), u"\r\n");
}

bool CSendToDlg::OnOK() {
  if (m_nMode == kFile) {
    if (!std::filesystem::exists(std::filesystem::path(m_strFile.ToUtf8()))) {
      AfxMessageBox(u"Could not find this file:\r\n" + m_strFile);
      return false;
    }
    m_strRecipients = u"[" + m_strFile + u"]";
    return true;
  }
  m_strRecipients = Join(SplitRecipients(m_strList), u", ");
  return true;
}

bool CheckEmailRecipients(CString& recipients) {
  recipients.Trim();
  if (!recipients.IsEmpty()) return true;
  AfxMessageBox(u"Please enter a recipient's email address.");
  return false;
}

void ApplyNoAuthentication(bool noAuthentication, CString& username, CString& password) {
  if (!noAuthentication) return;
  username.Empty();
  password.Empty();
}
