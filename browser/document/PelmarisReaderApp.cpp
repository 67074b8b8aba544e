/*
 * Reads the chart font settings from the profile and turns colour texts and the Excel registration
 * into numbers. What is not found gets a fallback: size 10, MS Shell Dlg 2, or version 0.
 */
#include "browser/document/PelmarisReaderApp.h"

#include <cstdio>
#include <optional>

#include "platform/core/profile.h"
#include "platform/core/registry.h"

CString CPelmarisReaderApp::GetFontSizeSetting() {
  return pelmaris::core::GetProfileString(u"Settings", u"FontSize", u"10");
}

CString CPelmarisReaderApp::GetFontFamilySetting() {
  return pelmaris::core::GetProfileString(u"Settings", u"FontFamily", u"MS Shell Dlg 2");
}

// FFB700 gives red 255, green 183 and blue 0, which together make 0x00B7FF. A pair that is missing
// or not hexadecimal counts as 0.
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
  // Excel.Application.16 leaves 16; a rest that does not start with a number gives 0.
  return _wtoi(text.Mid(prefix.GetLength()));
}
