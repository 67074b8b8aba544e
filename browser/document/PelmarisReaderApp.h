#pragma once
// The browser program's settings that the document and views read: the chart font settings,
// the colour texts of the pages and the Excel version check. The program's start-up is its
// windowed application's (CReaderApp).
#include <cstdint>

#include "browser/document/PelmarisReaderDoc.h"

class CPelmarisReaderApp {
 public:
  static CString GetFontSizeSetting();
  static CString GetFontFamilySetting();
  static CString GetColorWhite() { return u"FFFFFF"; }
  static CString GetColorBlue() { return u"0000FF"; }
  static CString GetColorOrange() { return u"FFB700"; }
  static CString GetColorLightYellow() { return u"FCEE9D"; }
  static CString GetColorLightBlue() { return u"CEDCE9"; }
  static CString GetColorLightGray() { return u"F0F0F0"; }
  // "RRGGBB" as red | green << 8 | blue << 16.
  static COLORREF ParseHexColor(const CString& color);
  // The number after "Excel.Application." of the registered CurVer; 0 when there is none.
  static int GetExcelVersion();
};

// The profile every setting of the browser lives under.
inline constexpr const char16_t* kReaderProfileName = u"Pelmaris Reader";
