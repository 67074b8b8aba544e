#pragma once
// The browser program's settings and start-up, without its windows: profile "Pelmaris Reader",
// the chart font settings, the colour texts of the pages, and the Excel version check.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "browser/document/PelmarisReaderDoc.h"
#include "platform/core/recent_file_list.h"

class CPelmarisReaderApp {
 public:
  // "Pelmaris" until start-up appends " Reader".
  CString m_strAppName = u"Pelmaris";

  // Name, random seed, profile with 8 recent files, the document, then the command line: a
  // cube path opens it, nothing makes an empty document. False when that fails.
  bool InitInstance(const std::vector<CString>& arguments);

  CPelmarisReaderDoc* GetDocument() const { return m_pDocument.get(); }
  CRecentFileList* GetRecentFileList() const { return m_pRecentFileList.get(); }
  // MFC's template step: opens the file into the one document and tells the views.
  bool OpenDocumentFile(const CString& path);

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

  // Vertical pixels per inch of the screen; the window layer installs the real figure.
  static std::function<int()>& ScreenLogPixelsY();

 private:
  std::unique_ptr<CRecentFileList> m_pRecentFileList;
  std::unique_ptr<CPelmarisReaderDoc> m_pDocument;
};

// The profile every setting of the browser lives under.
inline constexpr const char16_t* kReaderProfileName = u"Pelmaris Reader";
