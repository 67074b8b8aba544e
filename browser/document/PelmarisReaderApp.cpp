#include "browser/document/PelmarisReaderApp.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/core/profile.h"
#include "platform/core/program_folder.h"
#include "platform/core/registry.h"
#include "platform/core/ui_services.h"
#include "platform/data/script_objects.h"
#include "platform/olap/adomd_registration.h"
#include "platform/script/spreadsheet/spreadsheet_registration.h"

bool CPelmarisReaderApp::InitInstance(const std::vector<CString>& arguments) {
  m_strAppName += u" Reader";
  // The document reaches the cube through the ADO and ADOMD objects, as scripts do.
  pelmaris::data::RegisterScriptObjects();
  pelmaris::olap::RegisterScriptObjects();
  // The Excel commands ask for the spreadsheet version the script host beside us provides.
  pelmaris::spreadsheet::RegisterClassesRootIfInstalled();
  pelmaris::core::UiServices::SetApplicationName(m_strAppName);
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  pelmaris::core::SetProfileName(m_strAppName);
  try {
    pelmaris::core::Registry::Current().CreateKey(pelmaris::core::GetProfileKey());
  } catch (const CException&) {
    // A damaged registry file is reported by the first profile read; the program runs on defaults.
  }
  m_pRecentFileList = std::make_unique<CRecentFileList>(0, u"Recent File List", u"File%d", 8);
  m_pRecentFileList->ReadList();
  m_pDocument = std::make_unique<CPelmarisReaderDoc>();
  if (arguments.empty()) return m_pDocument->OnNewDocument();
  return OpenDocumentFile(arguments.front());
}

bool CPelmarisReaderApp::OpenDocumentFile(const CString& path) {
  if (!m_pDocument->OnOpenDocument(path)) return false;
  if (m_pRecentFileList) {
    m_pRecentFileList->Add(path);
    m_pRecentFileList->WriteList();
  }
  m_pDocument->UpdateAllViews(nullptr);
  return true;
}

CString CPelmarisReaderApp::GetFontSizeSetting() {
  return pelmaris::core::GetProfileString(u"Settings", u"FontSize", u"10");
}

CString CPelmarisReaderApp::GetFontFamilySetting() {
  return pelmaris::core::GetProfileString(u"Settings", u"FontFamily", u"MS Shell Dlg 2");
}

COLORREF CPelmarisReaderApp::ParseHexColor(const CString& color) {
  const auto channel = [&color](int first) {
    unsigned value = 0;
    std::sscanf(("0x" + color.Mid(first, 2).ToUtf8()).c_str(), "%x", &value);
    return value;
  };
  return channel(0) | channel(2) << 8 | channel(4) << 16;
}

int CPelmarisReaderApp::GetExcelVersion() {
  const CString prefix = u"Excel.Application.";
  std::optional<pelmaris::core::RegistryValue> value;
  try {
    value = pelmaris::core::Registry::Current().QueryValue(pelmaris::core::RegistryRoot::ClassesRoot,
                                                           u"Excel.Application\\CurVer", CString());
  } catch (const CException&) {
    return 0;  // an unreadable registration counts as none, as a missing one does
  }
  if (!value || value->type != pelmaris::core::REG_SZ) return 0;
  const CString text = value->text.Left(511);
  if (text.Left(prefix.GetLength()).CompareNoCase(prefix) != 0) return 0;
  return _wtoi(text.Mid(prefix.GetLength()));
}

std::function<int()>& CPelmarisReaderApp::ScreenLogPixelsY() {
  static std::function<int()> provider = [] { return 96; };
  return provider;
}
