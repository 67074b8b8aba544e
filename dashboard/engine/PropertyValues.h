#pragma once
// Free operations on one property: typed writes, name parts, and the font encoding (4 digits of
// points, italic digit, bold digit, face name: "001000Verdana").
#include "dashboard/engine/MyProperty.h"

// The small font description the grid editors convert to and from a toolkit font.
struct FontDescription {
  CString face;
  int points = 9;
  bool italic = false;
  int weight = 400;  // 700 is bold
};

// The stock GUI font that FontFromPropertyValue starts from.
FontDescription StockGuiFont();

// Writes a value as the grid does: a report type name becomes its id; other properties take
// the value unchanged.
void SetPropertyValue(CMyProperty& property, const CString& value);
// The name up to the first ":" (empty without one or when it comes first).
CString GetPropertyCategory(const CMyProperty& property);
// The name after the first ":" (the whole name without one or when it comes first).
CString GetPropertyShortName(const CMyProperty& property);
bool IsPropertyTrue(const CMyProperty& property);

void PropertyValueFromFont(const FontDescription& font, CMyProperty& property);
void FontFromPropertyValue(FontDescription& font, const CMyProperty& property);
// For drawing: style 0 regular, 1 bold, 2 italic, 3 bold italic.
void ParseFontValue(const CMyProperty& property, CString& face, int& points, int& style);

// A colour value (decimal COLORREF 0x00BBGGRR) as an opaque ARGB value.
unsigned ColorRefToArgb(unsigned colorref);
// "#rrggbb" of an ARGB value, lower-case.
CString HtmlColorFromArgb(unsigned argb);
