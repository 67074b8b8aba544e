/*
 * Converts property values between their stored text and what the grid and the drawing code work
 * with: report type ids, name parts, fonts and colours. The functions share no state and work only
 * on what they are given. PropertyValueFromFont writes a font at fixed positions, and both font
 * readers cut it at the same positions, so the three must change together.
 */
#include "dashboard/engine/PropertyValues.h"

#include "dashboard/resources/DashboardStrings.h"

namespace {

constexpr unsigned kReportTypeProperty = 314;
constexpr unsigned kFirstReportType = 390;
constexpr unsigned kLastReportType = 394;
constexpr int kBold = 700;
constexpr int kFaceNameLimit = 31;  // what a LOGFONT face name holds

}  // namespace

FontDescription StockGuiFont() { return FontDescription{u"Sans", 9, false, 400}; }

void SetPropertyValue(CMyProperty& property, const CString& value) {
  if (property.m_strName != LoadDashboardString(kReportTypeProperty)) {
    property.m_strValue = value;
    return;
  }
  // The id is stored as decimal text, such as "392". A name that matches none of the ids leaves
  // the old value in place.
  for (unsigned id = kFirstReportType; id <= kLastReportType; ++id) {
    if (value.CompareNoCase(LoadDashboardString(id)) == 0) {
      property.m_strValue.Format(u"%d", static_cast<int>(id));
      return;
    }
  }
}

CString GetPropertyCategory(const CMyProperty& property) {
  const int colon = property.m_strName.Find(u':');
  return colon > 0 ? property.m_strName.Left(colon) : CString();
}

CString GetPropertyShortName(const CMyProperty& property) {
  const int colon = property.m_strName.Find(u':');
  return colon > 0 ? property.m_strName.Mid(colon + 1) : property.m_strName;
}

bool IsPropertyTrue(const CMyProperty& property) { return property.m_strValue == u"1"; }

void PropertyValueFromFont(const FontDescription& font, CMyProperty& property) {
  CString points;
  points.Format(u"%04d", font.points);
  // Five digits, as for 12345 points, would shift the style digits and the face, so 12 points are
  // stored instead.
  if (points.GetLength() != 4) points = u"0012";
  // Only a weight of exactly 700 counts as bold: 600 is written as "0" and reads back as 400.
  property.m_strValue = points + (font.italic ? u"1" : u"0") + (font.weight == kBold ? u"1" : u"0") + font.face;
}

void FontFromPropertyValue(FontDescription& font, const CMyProperty& property) {
  font = StockGuiFont();
  const CString& value = property.m_strValue;
  // Size and face always replace the stock ones: an empty value gives 0 points and no face.
  font.points = _wtoi(value.Left(4));
  if (value.GetLength() > 4 && value[4] == u'1') font.italic = true;
  font.weight = value.GetLength() > 5 && value[5] == u'1' ? kBold : 400;
  font.face = value.Mid(6).Left(kFaceNameLimit);
}

void ParseFontValue(const CMyProperty& property, CString& face, int& points, int& style) {
  const CString& value = property.m_strValue;
  points = _wtoi(value.Left(4));
  const bool italic = value.GetLength() > 4 && value[4] == u'1';
  const bool bold = value.GetLength() > 5 && value[5] == u'1';
  style = (bold ? 1 : 0) | (italic ? 2 : 0);
  face = value.Mid(6);
}

unsigned ColorRefToArgb(unsigned colorref) {
  const unsigned red = colorref & 0xFF;
  const unsigned green = (colorref >> 8) & 0xFF;
  const unsigned blue = (colorref >> 16) & 0xFF;
  // Red moves from the lowest byte to the third: 255 becomes 0xFFFF0000. The top byte of the input
  // is dropped.
  return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

CString HtmlColorFromArgb(unsigned argb) {
  CString text;
  text.Format(u"#%02x%02x%02x", static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
              static_cast<int>(argb & 0xFF));
  return text;
}
