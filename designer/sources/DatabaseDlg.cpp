/*
 * Shows a connection string with its passwords masked and puts the real ones back afterwards.
 * SetConnection keeps the original and the masked text side by side, and GetConnection compares
 * the edit with the masked one to see whether anything was typed, so SetConnection has to come
 * first. WithPasswords serves both directions; the callback decides what each password becomes.
 */
#include "designer/sources/DatabaseDlg.h"

#include "designer/sources/SourcesIds.h"
#include "platform/core/process.h"
#include <fstream>
#include <functional>
#include <optional>

#include "tarnwick_sources_resources.h"
#include "platform/data/connection_string.h"
#include "platform/data/data_error.h"

namespace {

using pelmaris::data::ConnectionString;

bool IsPasswordKey(std::u16string_view key) {
  return pelmaris::data::EqualsNoCase(key, u"PWD") || pelmaris::data::EqualsNoCase(key, u"Password");
}

// The string with each password value replaced; nothing when the text is no connection string
// (then it is shown as it is: it holds no password we could find).
std::optional<ConnectionString> WithPasswords(const CString& text, const std::function<std::u16string(const std::u16string&, const std::u16string&)>& value_for) {
  try {
    const auto parsed = ConnectionString::Parse(text.Str());
    ConnectionString result;
    bool any = false;
    for (const auto& [key, value] : parsed.Items()) {
      if (IsPasswordKey(key)) {
        result.Set(key, value_for(key, value));
        any = true;
      } else {
        result.Set(key, value);
      }
    }
    // Without a password the callers keep their own text, which spares it the rewriting by
    // ToString.
    if (!any) return std::nullopt;
    return result;
  } catch (const _com_error&) {
    return std::nullopt;
  }
}

}  // namespace

CDatabaseDlg::CDatabaseDlg() : CDialogLogic(IDD_DATABASE) {}

void CDatabaseDlg::SetConnection(const CString& connection) {
  m_strOriginal = connection;
  const auto masked = WithPasswords(connection, [](const std::u16string&, const std::u16string&) {
    return std::u16string(kMaskedPassword);
  });
  m_strMasked = masked ? CString(masked->ToString()) : connection;
  m_strConnection = m_strMasked;
}

CString CDatabaseDlg::GetConnection() const {
  // An untouched edit gives back the original character for character, not a reassembled string.
  if (m_strConnection == m_strMasked) return m_strOriginal;
  std::optional<ConnectionString> original;
  try {
    original = ConnectionString::Parse(m_strOriginal.Str());
  } catch (const _com_error&) {
  }
  const auto restored = WithPasswords(m_strConnection, [&](const std::u16string& key, const std::u16string& value) {
    // If only the user name was edited, the password still equals the mask and is fetched from the
    // original under its key; a newly typed password differs from the mask and is kept.
    if (value != kMaskedPassword || !original) return value;
    return original->GetOr(key, value);
  });
  return restored ? CString(restored->ToString()) : m_strConnection;
}

void CDatabaseDlg::OnHelp(const CString& folder) {
  // A failure is not reported: the dialog works without its help.
  const auto page = sources_pages::Find("CONNSTR.HTM");
  const CString path = folder + u"/CONNSTR.HTM";
  std::ofstream out(path.ToUtf8(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(page.data()), static_cast<std::streamsize>(page.size()));
  // Closing flushes the stream, so the test below also catches a write that fails only now.
  out.close();
  if (out) pelmaris::core::OpenWithDesktopOrSay(path);
}

CConnectDlg::CConnectDlg() : CDialogLogic(IDD_CONNECT) {
  EnableControl(IDC_CONNECT_DSN, false);
}
